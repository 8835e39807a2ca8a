static final int LO = 1; static final int HI = 2;
int x = LO + HI;
static final int STEP = 3;
int y = STEP;
