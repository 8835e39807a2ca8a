// A small class with a few integer constants for tovrin to inline.
public class Limits {
    private static final int MAX_USERS = 64;
    static final int TIMEOUT_MS = 0x1F4;
    public final int RETRIES = 3;

    int[] slots = new int[MAX_USERS];

    boolean allowed(int users, int attempts) {
        // Neither MAX_USERS nor RETRIES may be exceeded.
        return users < MAX_USERS && attempts <= RETRIES;
    }

    long deadline(long now) {
        return now + TIMEOUT_MS;
    }
}
