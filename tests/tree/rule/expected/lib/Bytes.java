package lib;

class Bytes {
    private static final int SO = 0x0e;

    static class Wide {
        static final byte SO = 0x0e;
    }

    int shift = SO + 0x0f;
}
