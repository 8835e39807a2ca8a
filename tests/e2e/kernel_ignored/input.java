class Box {
    static final int SIZE = 16;
    int[] cells = new int[SIZE];
}
