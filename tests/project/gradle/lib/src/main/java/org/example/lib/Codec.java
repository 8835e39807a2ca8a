package org.example.lib;

public class Codec {
    static final int SHIFT = 3;
    static final int MASK = 7;
    private static final int SEED = 11;

    public static int decode(int v) {
        return ((v + SEED) >> SHIFT) & MASK;
    }
}
