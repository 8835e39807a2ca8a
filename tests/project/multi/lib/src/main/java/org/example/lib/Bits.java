package org.example.lib;

public class Bits {
    static final int WORD = 32;
    private static final int BYTE = 8;

    public static int bytes() {
        return WORD / BYTE;
    }
}
