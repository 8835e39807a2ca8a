class C {
  final int A = 1;
  g(A);
}
