package q;

import p.Limits;

// COMMENTED is only named in this comment; /* and Limits.COMMENTED here */
class User {
    int a = Limits.MAX;
    int b = p.Limits.SIZE;
    int c = 5;
}
