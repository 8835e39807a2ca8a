package org.example.app;

import org.example.core.Limits;

public class App {
    static final int BASE = 10;
    private static final int OFFSET = 5;

    public static int run() {
        return Limits.clamp(BASE + OFFSET);
    }
}
