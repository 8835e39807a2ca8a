package org.example.core;

final class LimitsInfo {
    private static final int VERSION = 2;
    static final int STEP_TWICE = Limits.STEP * 2 + VERSION * 0;
}
