package lib;

class Sizes {
    static final int WIDTH = 16;
    static final int HEIGHT = 9;
    private static final int DEPTH = 4;
    private static final int STEP = 2;
    private static final int PLAIN = 3;

    int area() {
        return \u0057IDTH * HEIGHT + DEPTH + PLAIN;
    }

    int depth() {
        int \u0044EPTH = 7;
        return DEPTH;
    }

    int step() {
        return ST\u0045P;
    }

    String name() {
        return "caf\u00e9" + '\u0041' + PLAIN;
    }
}
