class C {
  g(1);
}
