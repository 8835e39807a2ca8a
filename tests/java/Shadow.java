// A constant's name inside a string literal is replaced as well: the rewritten
// program prints something else, by design.
public class Shadow {
    static final int WIDTH = 80;

    public static void main(String[] args) {
        System.out.println("WIDTH = " + WIDTH);
    }
}
