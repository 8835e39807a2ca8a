package q;

import p.Limits;

// COMMENTED is only named in this comment; /* and Limits.COMMENTED here */
class User {
    private static final int OWN = 5;
    int a = Limits.MAX;
    int b = p.Limits.SIZE;
    int c = OWN;
}
