class Box {
    int[] cells = new int[16];
}
