package p;

// Constants other files use, and some only this file does.
public class Limits {
    public static final int MAX = 64;
    static final int SIZE = 0x10;
    final int SELF = 3;

    int grow(int n) {
        return n * 2 + 7 + this.SELF;
    }
}
