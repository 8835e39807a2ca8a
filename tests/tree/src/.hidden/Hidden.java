class Hidden {
    static final int GONE = 1;
    int x = GONE;
}
