package lib;

class Table {
    private static final int ROWS = 3;

    // javac reads the escaped star as one: the comment ends there, and what follows is code.
    /* \u002a/ int cells = ROWS * Grid.CELLS; /* */
}
