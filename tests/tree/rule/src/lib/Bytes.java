package lib;

class Bytes {
    private static final int SO = 0x0e;
    private static final int SI = 0x0f;

    static class Wide {
        static final byte SO = 0x0e;
    }

    int shift = SO + SI;
}
