final int A = 1;
