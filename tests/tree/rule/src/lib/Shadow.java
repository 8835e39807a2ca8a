package lib;

class Shadow extends Base {
    int inherited = LIMIT;

    void local() {
        final int LIMIT = 7;
    }
}
