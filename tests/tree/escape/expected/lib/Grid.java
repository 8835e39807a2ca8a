package lib;

class Grid {
    static final int CELLS = 12;

    int size() {
        return CELLS + 1;
    }
}
