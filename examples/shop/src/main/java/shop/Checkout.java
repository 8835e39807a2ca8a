package shop;

/** Takes a cart to payment, trying the card a few times. */
class Checkout {
    private int tries;

    static final int ATTEMPTS = 3;

    private boolean charge(int cents) {
        tries++;
        return tries >= 2; // The card goes through on the second try.
    }

    String pay(Cart cart) {
        int cents = cart.totalCents();
        for (int attempt = 1; attempt <= ATTEMPTS; attempt++) {
            if (charge(cents)) {
                return "paid " + cents + " cents for " + cart.size() + " of at most "
                        + Cart.MAX_ITEMS + " items";
            }
        }
        return "payment failed after " + ATTEMPTS + " attempts";
    }
}
