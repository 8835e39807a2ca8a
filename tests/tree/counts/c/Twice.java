package c;

// SAME is declared twice with one value, SPLIT twice with two, ONCE once.
class Twice {
    private static final int SAME = 4;
    private static final int SPLIT = 1;
    private static final int ONCE = 2;

    static class Inner {
        private static final int SAME = 4;
        private static final int SPLIT = 2;
        int inner = SAME + SPLIT;
    }

    int outer = SAME * SPLIT * ONCE;
}
