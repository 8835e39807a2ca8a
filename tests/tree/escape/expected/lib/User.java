package lib;

class User {
    int height = Sizes.H\u0045IGHT;
}
