import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.IdentifierTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
import com.sun.source.util.Trees;
import java.io.BufferedWriter;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import javax.lang.model.element.Element;
import javax.lang.model.element.ElementKind;
import javax.lang.model.element.Modifier;
import javax.lang.model.element.TypeElement;
import javax.lang.model.element.VariableElement;
import javax.lang.model.type.TypeKind;
import javax.lang.model.util.Elements;
import javax.tools.Diagnostic;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

/**
 * Lists what javac binds the names of some Java files to, as far as int constants go:
 * every final variable of type int with a constant value declared in the files (a field,
 * static or not, or a local), and every identifier or member select that javac binds to
 * an int constant, declared in the files or in a class file.
 *
 * <p>Usage: {@code Bindings ROOT LISTING NAMES OUT [JAVAC OPTION]...}: LISTING names the
 * files relative to ROOT, one a line, all attributed in one javac task with the options
 * given (java.base's {@code --patch-module}); NAMES lists simple names, one a line, for
 * which every identifier and member select is also listed with what it binds to,
 * whatever that is. OUT gets one line for each, in tabs, offsets counted in chars of
 * the file's text as javac reads it (UTF-8), lines and columns from 1:
 *
 * <pre>
 * D FILE LINE COLUMN OFFSET KEY KIND VALUE     a declaration, at its name; KIND is
 *                                             static, instance or local
 * R FILE LINE COLUMN START END KEY VALUE      a reference to an int constant
 * Q FILE START END WHAT                       a name of NAMES and what it binds to
 * E COUNT                                     the errors javac reported
 * </pre>
 *
 * A KEY is the field's owner (its binary name) and name, {@code owner#name}, or for a
 * local {@code FILE:LINE:COLUMN#name} of its declaration.
 */
public final class Bindings {
    public static void main(String[] args) throws IOException {
        if (args.length < 4) {
            System.err.println("usage: Bindings ROOT LISTING NAMES OUT [JAVAC OPTION]...");
            System.exit(2);
        }
        Path root = Paths.get(args[0]).toAbsolutePath();
        List<Path> paths = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get(args[1]), StandardCharsets.UTF_8)) {
            if (!line.isEmpty()) {
                paths.add(root.resolve(line));
            }
        }
        Set<String> names = new HashSet<>(
                Files.readAllLines(Paths.get(args[2]), StandardCharsets.UTF_8));
        List<String> options = new ArrayList<>(List.of("-proc:none", "-encoding", "UTF-8",
                "-nowarn", "-Xmaxerrs", "100000"));
        options.addAll(Arrays.asList(args).subList(4, args.length));
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        StandardJavaFileManager files =
                compiler.getStandardFileManager(null, null, StandardCharsets.UTF_8);
        Iterable<? extends JavaFileObject> units = files.getJavaFileObjectsFromPaths(paths);
        int[] errors = {0};
        JavacTask task = (JavacTask) compiler.getTask(null, files, diagnostic -> {
            if (diagnostic.getKind() == Diagnostic.Kind.ERROR) {
                errors[0]++;
            }
        }, options, null, units);
        List<CompilationUnitTree> parsed = new ArrayList<>();
        task.parse().forEach(parsed::add);
        task.analyze();
        Trees trees = Trees.instance(task);
        Map<Element, String> locals = new IdentityHashMap<>();
        try (BufferedWriter out = Files.newBufferedWriter(Paths.get(args[3]),
                StandardCharsets.UTF_8)) {
            Context context = new Context(root, trees, task.getElements(), locals, names, out);
            // Declarations first, so that a local's key is known at each of its uses.
            for (CompilationUnitTree unit : parsed) {
                new Declarations(context, unit).scan(unit, null);
            }
            for (CompilationUnitTree unit : parsed) {
                new References(context, unit).scan(unit, null);
            }
            out.write("E\t" + errors[0] + "\n");
        }
        files.close();
    }

    /** What every scanner of the run shares. */
    private static final class Context {
        final Path root;
        final Trees trees;
        final Elements elements;
        final Map<Element, String> locals;
        final Set<String> names;
        final BufferedWriter out;

        Context(Path root, Trees trees, Elements elements, Map<Element, String> locals,
                Set<String> names, BufferedWriter out) {
            this.root = root;
            this.trees = trees;
            this.elements = elements;
            this.locals = locals;
            this.names = names;
            this.out = out;
        }

        void write(String line) {
            try {
                out.write(line + "\n");
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
        }

        /** Whether javac takes the element for an int constant: a final int with a value. */
        static boolean isIntConstant(Element element) {
            if (!(element instanceof VariableElement)) {
                return false;
            }
            VariableElement variable = (VariableElement) element;
            return (variable.getKind() == ElementKind.FIELD
                    || variable.getKind() == ElementKind.LOCAL_VARIABLE)
                    && variable.asType().getKind() == TypeKind.INT
                    && variable.getModifiers().contains(Modifier.FINAL)
                    && variable.getConstantValue() != null;
        }

        String key(Element element) {
            String local = locals.get(element);
            if (local != null) {
                return local;
            }
            Element owner = element.getEnclosingElement();
            String name = owner instanceof TypeElement
                    ? elements.getBinaryName((TypeElement) owner).toString()
                    : String.valueOf(owner);
            return name + "#" + element.getSimpleName();
        }

        /** What an element is, for a name that binds to it: its kind and key. */
        String describe(Element element) {
            if (element == null) {
                return "nothing";
            }
            String kind = element.getKind().toString().toLowerCase();
            if (element instanceof VariableElement) {
                Object value = ((VariableElement) element).getConstantValue();
                String type = element.asType().toString();
                return kind + " " + key(element) + " (" + type
                        + (value == null ? "" : " = " + value) + ")";
            }
            if (element instanceof TypeElement) {
                return kind + " " + elements.getBinaryName((TypeElement) element);
            }
            return kind + " " + element;
        }
    }

    /** The positions of one file's trees. */
    private abstract static class FileScanner extends TreePathScanner<Void, Void> {
        final Context context;
        final CompilationUnitTree unit;
        final String file;
        final SourcePositions positions;
        final LineMap lines;
        final CharSequence text;

        FileScanner(Context context, CompilationUnitTree unit) {
            this.context = context;
            this.unit = unit;
            this.file = context.root.relativize(Paths.get(unit.getSourceFile().toUri())).toString();
            this.positions = context.trees.getSourcePositions();
            this.lines = unit.getLineMap();
            try {
                this.text = unit.getSourceFile().getCharContent(true);
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
        }

        String place(long offset) {
            return file + "\t" + lines.getLineNumber(offset) + "\t"
                    + lines.getColumnNumber(offset);
        }

        long start(Tree tree) {
            return positions.getStartPosition(unit, tree);
        }

        long end(Tree tree) {
            return positions.getEndPosition(unit, tree);
        }
    }

    /** Writes a D line for each int constant the file declares. */
    private static final class Declarations extends FileScanner {
        Declarations(Context context, CompilationUnitTree unit) {
            super(context, unit);
        }

        @Override
        public Void visitVariable(VariableTree tree, Void unused) {
            Element element = context.trees.getElement(getCurrentPath());
            if (Context.isIntConstant(element)) {
                long at = nameOffset(tree);
                String kind;
                if (element.getKind() == ElementKind.LOCAL_VARIABLE) {
                    kind = "local";
                    context.locals.put(element, file + ":" + lines.getLineNumber(at) + ":"
                            + lines.getColumnNumber(at) + "#" + tree.getName());
                } else {
                    kind = element.getModifiers().contains(Modifier.STATIC) ? "static" : "instance";
                }
                context.write("D\t" + place(at) + "\t" + at + "\t" + context.key(element) + "\t"
                        + kind + "\t" + ((VariableElement) element).getConstantValue());
            }
            return super.visitVariable(tree, unused);
        }

        /** Where the declaration's name stands: the first time it does after the type. */
        private long nameOffset(VariableTree tree) {
            String name = tree.getName().toString();
            int from = (int) Math.max(end(tree.getType()), start(tree));
            int limit = (int) end(tree);
            for (int at = from; at >= 0 && at + name.length() <= limit; at++) {
                if (matchesAt(name, at)) {
                    return at;
                }
            }
            return start(tree);
        }

        private boolean matchesAt(String name, int at) {
            for (int i = 0; i < name.length(); i++) {
                if (text.charAt(at + i) != name.charAt(i)) {
                    return false;
                }
            }
            return !Character.isJavaIdentifierPart(text.charAt(at - 1))
                    && (at + name.length() >= text.length()
                    || !Character.isJavaIdentifierPart(text.charAt(at + name.length())));
        }
    }

    /** Writes an R line for each name bound to an int constant, a Q line for each asked. */
    private static final class References extends FileScanner {
        References(Context context, CompilationUnitTree unit) {
            super(context, unit);
        }

        @Override
        public Void visitIdentifier(IdentifierTree tree, Void unused) {
            note(tree, tree.getName().toString());
            return super.visitIdentifier(tree, unused);
        }

        @Override
        public Void visitMemberSelect(MemberSelectTree tree, Void unused) {
            note(tree, tree.getIdentifier().toString());
            return super.visitMemberSelect(tree, unused);
        }

        private void note(Tree tree, String name) {
            TreePath path = getCurrentPath();
            Element element = context.trees.getElement(path);
            long start = start(tree);
            long end = end(tree);
            if (start < 0 || end < 0) {
                return;
            }
            if (Context.isIntConstant(element)) {
                context.write("R\t" + place(start) + "\t" + start + "\t" + end + "\t"
                        + context.key(element) + "\t"
                        + ((VariableElement) element).getConstantValue());
            }
            if (context.names.contains(name)) {
                context.write("Q\t" + file + "\t" + start + "\t" + end + "\t"
                        + context.describe(element));
            }
        }
    }
}
