package lib;

/** Limits of a grid; see {@link #WIDTH} and {@value Limits#HEIGHT}. */
public class Limits {
    static final int WIDTH = 3;
    static final int HEIGHT = 4;
    @Deprecated
    static final int OLD = 5;
    @Deprecated
    static final int OLDER = 6;
    static final int NAMED = 7;
    static final int LONG =
        38;
    private static final int MIN = 0;

    Object field() throws Exception {
        return Limits.class.getDeclaredField("NAMED");
    }

    int sum() {
        return 64 + 1 + WIDTH + HEIGHT + OLD + OLDER + LONG + Limits. MIN + 9;
    }
}
