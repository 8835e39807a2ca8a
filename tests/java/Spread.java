// Constants named in comments, beside fields whose names merely contain the
// keywords, declared with the modifiers in other orders.
public class Spread {
    public final static int SPREAD = 3;
    int final_value = 0;
    static final public int ORDER = 11; // modifiers in another order
    int static_count;

    /* SPREAD and ORDER appear in this comment too */
    public static void main(String[] args) {
        long total = 0;
        for (int i = 0; i < ORDER; i++) {
            total += (long) i * SPREAD;
        }
        System.out.println(total + " " + (ORDER - SPREAD) + " " + -SPREAD);
        Spread s = new Spread();
        s.static_count = ORDER;
        System.out.println(s.final_value + s.static_count);
    }
}
