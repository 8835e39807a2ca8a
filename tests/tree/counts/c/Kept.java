package c;

// WIDTH is declared twice with two values, and so stays in both.
class Kept {
    static final int WIDTH = 1;

    static class Inner {
        static final int WIDTH = 2;
        int inner = WIDTH;
    }
}
