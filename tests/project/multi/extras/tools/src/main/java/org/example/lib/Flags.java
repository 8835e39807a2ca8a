package org.example.lib;

class Flags {
    static final int VERBOSE = 1;
    private static final int QUIET = 0;

    static int level(boolean quiet) {
        return quiet ? QUIET : VERBOSE;
    }
}
