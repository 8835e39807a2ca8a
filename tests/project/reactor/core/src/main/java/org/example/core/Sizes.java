package org.example.core;

public class Sizes {
    static final int PAGE = 4096;
    static final int LIMIT = 8;
    static final int ALIGN = 64;
    private static final int SHIFT = 12;

    public static int pages(int bytes) {
        return (bytes + PAGE - 1) >> SHIFT;
    }

    public static int aligned(int bytes) {
        return (bytes + ALIGN - 1) / ALIGN * ALIGN;
    }
}
