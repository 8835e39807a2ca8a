package org.example.lib;

final class CodecInfo {
    private static final int FIELDS = 2;
    static final int WIDTH = Codec.SHIFT * FIELDS;
}
