package org.example.app;

public class AppTest {
    private static final int WANT = 23;

    public static void main(String[] args) {
        if (App.run() != WANT || App.BASE != 10) throw new AssertionError();
    }
}
