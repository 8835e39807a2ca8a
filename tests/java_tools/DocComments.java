import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.NewClassTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.DocTrees;
import com.sun.source.util.JavacTask;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
import java.io.BufferedWriter;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

/**
 * Lists the doc comment javac attaches to each class, method, constructor, field and enum
 * constant of some Java files, as the parser alone sees them (nothing is compiled).
 *
 * <p>Usage: {@code DocComments ROOT LISTING OUT}: LISTING names files relative to ROOT,
 * one a line; OUT gets one line per member, in tabs: a key that stays the same while the
 * member does (the file, the enclosing types and methods, the member's kind and name, and
 * for a method or constructor its parameter types as written), the line it starts on, 1
 * where it is an int field with an initializer (a constant a rewrite may remove), else 0,
 * and its doc comment's text with {@code \}, tab and line feed escaped, or {@code -} for
 * none. Several ROOT LISTING OUT triples may follow one another; each is parsed alone.
 */
public final class DocComments {
    private static final int BATCH = 400;

    public static void main(String[] args) throws IOException {
        if (args.length == 0 || args.length % 3 != 0) {
            System.err.println("usage: DocComments ROOT LISTING OUT [ROOT LISTING OUT]...");
            System.exit(2);
        }
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        for (int i = 0; i < args.length; i += 3) {
            Path root = Paths.get(args[i]).toAbsolutePath();
            List<String> names = new ArrayList<>();
            for (String line : Files.readAllLines(Paths.get(args[i + 1]), StandardCharsets.UTF_8)) {
                if (!line.isEmpty()) {
                    names.add(line);
                }
            }
            try (BufferedWriter out = Files.newBufferedWriter(Paths.get(args[i + 2]),
                    StandardCharsets.UTF_8)) {
                for (int start = 0; start < names.size(); start += BATCH) {
                    int end = Math.min(names.size(), start + BATCH);
                    list(compiler, root, names.subList(start, end), out);
                }
            }
        }
    }

    private static void list(JavaCompiler compiler, Path root, List<String> names,
            BufferedWriter out) throws IOException {
        StandardJavaFileManager files =
                compiler.getStandardFileManager(null, null, StandardCharsets.UTF_8);
        List<Path> paths = new ArrayList<>();
        for (String name : names) {
            paths.add(root.resolve(name));
        }
        Iterable<? extends JavaFileObject> units = files.getJavaFileObjectsFromPaths(paths);
        JavacTask task = (JavacTask) compiler.getTask(null, files, diagnostic -> { },
                List.of("-proc:none", "-encoding", "UTF-8"), null, units);
        DocTrees docs = DocTrees.instance(task);
        for (CompilationUnitTree unit : task.parse()) {
            String file = root.relativize(Paths.get(unit.getSourceFile().toUri())).toString();
            new Members(file, unit, docs, out).scan(unit, null);
        }
        files.close();
    }

    /** Walks one file's tree and writes a line for each member it meets. */
    private static final class Members extends TreePathScanner<Void, Void> {
        private final String file;
        private final CompilationUnitTree unit;
        private final DocTrees docs;
        private final SourcePositions positions;
        private final LineMap lines;
        private final BufferedWriter out;
        private final Deque<String> scope = new ArrayDeque<>();
        private final Deque<Integer> anonymous = new ArrayDeque<>();
        private final Map<String, Integer> seen = new HashMap<>();

        Members(String file, CompilationUnitTree unit, DocTrees docs, BufferedWriter out) {
            this.file = file;
            this.unit = unit;
            this.docs = docs;
            this.positions = docs.getSourcePositions();
            this.lines = unit.getLineMap();
            this.out = out;
            anonymous.push(0);
        }

        @Override
        public Void visitClass(ClassTree tree, Void unused) {
            String name = tree.getSimpleName().toString();
            if (name.isEmpty()) {
                int count = anonymous.pop() + 1;
                anonymous.push(count);
                name = "<anonymous " + count + ">";
            } else {
                write(tree.getKind().toString().toLowerCase() + " " + name, tree, false);
            }
            return inside(name, tree, unused);
        }

        @Override
        public Void visitMethod(MethodTree tree, Void unused) {
            StringBuilder name = new StringBuilder(tree.getName().toString()).append('(');
            String comma = "";
            for (VariableTree parameter : tree.getParameters()) {
                name.append(comma).append(parameter.getType());
                comma = ", ";
            }
            name.append(')');
            String kind = tree.getName().contentEquals("<init>") ? "constructor" : "method";
            write(kind + " " + name, tree, false);
            return inside(name.toString(), tree, unused);
        }

        @Override
        public Void visitVariable(VariableTree tree, Void unused) {
            Tree parent = getCurrentPath().getParentPath().getLeaf();
            if (parent instanceof ClassTree) {
                String type = tree.getType() == null ? "" : tree.getType().toString();
                boolean constant = tree.getInitializer() instanceof NewClassTree
                        && parent.getKind() == Tree.Kind.ENUM
                        && type.equals(((ClassTree) parent).getSimpleName().toString());
                boolean removable = type.equals("int") && tree.getInitializer() != null;
                write((constant ? "enum-constant " : "field ") + tree.getName(), tree, removable);
            }
            return inside(tree.getName().toString(), tree, unused);
        }

        private Void inside(String name, Tree tree, Void unused) {
            scope.addLast(name);
            anonymous.push(0);
            try {
                return tree instanceof ClassTree ? super.visitClass((ClassTree) tree, unused)
                        : tree instanceof MethodTree ? super.visitMethod((MethodTree) tree, unused)
                        : super.visitVariable((VariableTree) tree, unused);
            } finally {
                anonymous.pop();
                scope.removeLast();
            }
        }

        private void write(String member, Tree tree, boolean removable) {
            String key = file + "\t" + String.join(".", scope) + "\t" + member;
            int count = seen.merge(key, 1, Integer::sum);
            if (count > 1) {
                key += " #" + count;
            }
            String doc = docs.getDocComment(getCurrentPath());
            long line = lines.getLineNumber(positions.getStartPosition(unit, tree));
            try {
                out.write(key + "\t" + line + "\t" + (removable ? 1 : 0) + "\t"
                        + (doc == null ? "-" : "=" + escape(doc)) + "\n");
            } catch (IOException e) {
                throw new java.io.UncheckedIOException(e);
            }
        }

        private static String escape(String text) {
            return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                    .replace("\r", "\\r");
        }
    }
}
