package lib;

class Grid {
    static final int CELLS = 12;
    private static final int BORDER = 1;

    int size() {
        return CELLS + BORDER;
    }
}
