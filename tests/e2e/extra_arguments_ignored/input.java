final int A = 1;
A