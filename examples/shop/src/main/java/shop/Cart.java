package shop;

import java.util.ArrayList;
import java.util.List;

/** The prices of the items a customer is about to buy, in cents. */
class Cart {
    static final int MAX_ITEMS = 50;
    private static final int TAX_PERCENT = 8;

    private final List<Integer> prices = new ArrayList<>();

    boolean add(int priceCents) {
        if (prices.size() >= MAX_ITEMS) {
            return false;
        }
        prices.add(priceCents);
        return true;
    }

    int size() {
        return prices.size();
    }

    int totalCents() {
        int sum = 0;
        for (int price : prices) {
            sum += price;
        }
        return sum + sum * TAX_PERCENT / 100;
    }
}
