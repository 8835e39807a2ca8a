package org.example.lib;

public class Main {
    public static void main(String[] args) {
        if (Bits.WORD != 32 || Bits.bytes() != 4) throw new AssertionError();
        if (Flags.VERBOSE != 1 || Flags.level(true) != 0) throw new AssertionError();
    }
}
