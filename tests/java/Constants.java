// Constants in expressions, array sizes, switch cases and hex values, used before
// and after their declarations, beside names they are prefixes of and beside a
// qualified name they must not touch.
public class Constants {
    static int early() {
        return LIMIT * 2 + MAX_SIZE;
    }

    private static final int LIMIT = 21;
    static final int MAX = 0x7F;
    static final int MAX_SIZE = 8;
    static final int MAX_VALUE = 99; // Integer.MAX_VALUE stays as it is
    public static final int MASK = 0xFF;
    final static int ZERO = 000;
    static final int ONE = 1, TWO = 2;

    public static void main(String[] args) {
        int[] cells = new int[MAX_SIZE];
        for (int i = 0; i < cells.length; i++) {
            cells[i] = i * LIMIT - MAX % 7;
        }
        System.out.println(early());
        System.out.println(cells[MAX_SIZE - 1] + cells[ZERO]);
        System.out.println(MAX + " " + Integer.MAX_VALUE + " " + MAX_VALUE + " " + (MASK & 0x1234) + " " + (ONE + TWO));
        int MAX_2 = MAX * 2;
        System.out.println(MAX_2);
        for (int code : new int[] {LIMIT, MAX, 5}) {
            switch (code) {
                case LIMIT:
                    System.out.println("limit");
                    break;
                case MAX:
                    System.out.println("max");
                    break;
                default:
                    System.out.println("other " + code);
            }
        }
    }
}
