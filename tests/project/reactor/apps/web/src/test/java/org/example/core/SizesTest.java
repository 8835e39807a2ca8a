package org.example.core;

import static org.example.core.Sizes.PAGE;

public class SizesTest {
    public static void main(String[] args) {
        if (Sizes.pages(2 * PAGE) != 2 || Sizes.aligned(65) != 128) throw new AssertionError();
        if (Tool.WIDTH != 80 || Tool.columns() != 9) throw new AssertionError();
        if (Tool.lines() != 23 || Page.body() != 24) throw new AssertionError();
    }
}
