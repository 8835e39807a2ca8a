package lib;

class Base {
    static final int LIMIT = 5;
}
