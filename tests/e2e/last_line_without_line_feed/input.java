int x = K;
final int K = 5; final int J = 6;