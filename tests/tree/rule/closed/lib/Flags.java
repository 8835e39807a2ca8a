package lib;

public interface Flags {
}
