package lib;

public interface Flags {
    final int VERBOSE = 1;
}
