package shop;

/** Fills a cart and pays for it. */
public class Shop {
    public static void main(String[] args) {
        Cart cart = new Cart();
        cart.add(1250);
        cart.add(399);
        System.out.println(new Checkout().pay(cart));
    }
}
