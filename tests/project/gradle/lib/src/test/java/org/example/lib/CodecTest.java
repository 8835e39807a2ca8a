package org.example.lib;

public class CodecTest {
    public static void main(String[] args) {
        if (Codec.decode(Codec.MASK << Codec.SHIFT) != 0) throw new AssertionError();
    }
}
