package p;

public class Outer {
    static final int BLOCK = 13;
    private static final int TWICE = 4;

    static class Bound {
        static final int NONE = 0;
        private static final int BLOCK = 11;
        private static final int TWICE = 4;
        int first = BLOCK + TWICE;
    }

    int none = Outer.Bound.NONE;
    int size = BLOCK * TWICE;
}
