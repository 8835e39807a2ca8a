package org.example.core;

public class Limits {
    static final int MAX = 64;
    static final int STEP = 4;
    static final int WIDTH = 8;
    private static final int HALF = 32;

    public static int clamp(int value) {
        int limit = value > MAX ? MAX : value;
        return limit > HALF ? limit - STEP : limit + WIDTH;
    }
}
