package org.example.core;

class Tool {
    static final int WIDTH = 80;
    private static final int MARGIN = 2;

    static int columns() {
        return (WIDTH - MARGIN) / Sizes.LIMIT;
    }

    static int lines() {
        return Page.ROWS - MARGIN;
    }
}
