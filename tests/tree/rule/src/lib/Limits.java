package lib;

/** Limits of a grid; see {@link #WIDTH} and {@value Limits#HEIGHT}. */
public class Limits {
    public static final int MAX = 64;
    protected static final int FLOOR = 1;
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
    private static final int PLAIN = 9;

    Object field() throws Exception {
        return Limits.class.getDeclaredField("NAMED");
    }

    int sum() {
        return MAX + FLOOR + WIDTH + HEIGHT + OLD + OLDER + LONG + Limits. MIN + PLAIN;
    }
}
