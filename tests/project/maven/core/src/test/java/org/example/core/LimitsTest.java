package org.example.core;

public class LimitsTest {
    private static final int EXPECTED = 60;

    public static void main(String[] args) {
        if (Limits.clamp(100) != EXPECTED || Limits.MAX != 64) throw new AssertionError();
    }
}
