package q;

class Plain {
    int nothing = 1;
}
