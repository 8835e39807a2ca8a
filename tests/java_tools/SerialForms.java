import java.io.BufferedWriter;
import java.io.IOException;
import java.io.ObjectStreamClass;
import java.io.Serializable;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

/**
 * Tells the serialVersionUID of each Serializable class of a list, as
 * java.io.ObjectStreamClass computes it: the declared one, or else the default hash of
 * the class's name, modifiers, interfaces and members.
 *
 * <p>Usage: {@code SerialForms CLASSES LISTING OUT}: LISTING holds binary class names,
 * one a line, loaded (never initialized) from the class folder CLASSES by a loader of
 * their own, or, where CLASSES is {@code -}, by the boot loader (java.base patched with
 * {@code --patch-module}). OUT gets one line for each class, in tabs: its name, 1 where
 * it declares serialVersionUID itself, else 0, and the value, {@code -} for a class that
 * is not Serializable, or {@code error ...} for one that could not be loaded or looked
 * up.
 */
public final class SerialForms {
    public static void main(String[] args) throws IOException {
        if (args.length != 3) {
            System.err.println("usage: SerialForms (CLASSES | -) LISTING OUT");
            System.exit(2);
        }
        ClassLoader loader = args[0].equals("-") ? null
                : new URLClassLoader(new URL[] {Paths.get(args[0]).toUri().toURL()},
                        ClassLoader.getPlatformClassLoader());
        try (BufferedWriter out = Files.newBufferedWriter(Paths.get(args[2]),
                StandardCharsets.UTF_8)) {
            for (String name : Files.readAllLines(Paths.get(args[1]), StandardCharsets.UTF_8)) {
                if (!name.isEmpty()) {
                    out.write(name + "\t" + form(name, loader) + "\n");
                }
            }
        }
    }

    private static String form(String name, ClassLoader loader) {
        Class<?> type;
        try {
            type = Class.forName(name, false, loader);
        } catch (Throwable e) {
            return "0\terror loading: " + e;
        }
        boolean declared;
        try {
            declared = type.getDeclaredField("serialVersionUID") != null;
        } catch (NoSuchFieldException e) {
            declared = false;
        } catch (Throwable e) {
            return "0\terror reading fields: " + e;
        }
        if (!Serializable.class.isAssignableFrom(type)) {
            return (declared ? 1 : 0) + "\t-";
        }
        try {
            ObjectStreamClass form = ObjectStreamClass.lookup(type);
            return (declared ? 1 : 0) + "\t" + (form == null ? "-" : form.getSerialVersionUID());
        } catch (Throwable e) {
            return (declared ? 1 : 0) + "\terror looking up: " + e;
        }
    }
}
