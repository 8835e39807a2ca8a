package lib;

class Codes {
    static final int SHARED = 11;
    static final int ALONE = 12;
    int alone = ALONE;
}
