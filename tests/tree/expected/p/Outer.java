package p;

public class Outer {
    static final int BLOCK = 13;

    static class Bound {
        static final int NONE = 0;
        private static final int BLOCK = 11;
        int first = BLOCK + 4;
    }

    int none = Outer.Bound.NONE;
    int size = BLOCK * 4;
}
