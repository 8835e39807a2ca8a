package org.example.core;

class Page {
    static final int ROWS = 25;
    private static final int HEADER = 1;

    static int body() {
        return ROWS - HEADER;
    }
}
