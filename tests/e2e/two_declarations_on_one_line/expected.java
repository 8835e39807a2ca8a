
int x = 1 + 2;
static final int 3 = 3;
int y = 3;
