#include "inliner/file_examination.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inliner/code_walk.h"
#include "inliner/token_words.h"
#include "inliner/word_set.h"
#include "scanner/byte_class.h"

namespace tovrin {

namespace {

bool is_mark(const CodeToken& token, char c) {
    return token.kind == CODE_MARK && token.text[0] == c;
}

// Whether a name after `before` stands where a declaration's name does: after a type,
// which ends in a primitive type word, another word that is no keyword, "]" or a ">"
// that closes type arguments. A run of ">" closes type arguments when it is glued to
// what it follows: one after a blank is a comparison or a shift ("v >> SHIFT"), one
// after "-" or "=" an arrow or ">=". A shift glued to its operand ("v>>SHIFT") is
// still taken for a type's end, which only keeps a constant.
bool ends_type(const CodeToken& before, const char* text) {
    if (before.kind == CODE_WORD) {
        return before.text.front() != '.' && before.text.back() != '.' &&
               (is_primitive_type(before.text) || !is_keyword(before.text));
    }
    if (is_mark(before, ']')) return true;
    if (!is_mark(before, '>')) return false;
    const char* run = before.text.data();
    while (run != text && run[-1] == '>') --run;
    if (run == text) return false;
    const char glued = run[-1];
    return glued != ' ' && glued != '\t' && glued != '\n' && glued != '\r' && glued != '-' &&
           glued != '=';
}

// Follows annotations through the code tokens: "@Name" and "@Name(...)".
class AnnotationTrack {
public:
    // Takes the next code token; returns the annotation that ends right before it, or
    // nullptr. What it returns stays until the next step: a step that ends an
    // annotation begins none.
    const NamePlace* step(const CodeToken& token, size_t file) {
        const NamePlace* ended = nullptr;
        if (state_ == NAME && is_mark(token, '(')) {
            state_ = ARGUMENTS;
            depth_ = 1;
            return ended;
        }
        if (state_ == ARGUMENTS) {
            depth_ += is_mark(token, '(') ? 1 : is_mark(token, ')') ? -1 : 0;
            if (depth_ == 0) state_ = CLOSED;
            return ended;
        }
        if (state_ == NAME || state_ == CLOSED) ended = &current_;
        if (state_ == AT && token.kind == CODE_WORD && token.text != "interface") {
            state_ = NAME;
            current_ = NamePlace{"@" + std::string(token.text), file, token.line};
        } else {
            state_ = is_mark(token, '@') ? AT : NONE;
        }
        return ended;
    }

private:
    enum State { NONE, AT, NAME, ARGUMENTS, CLOSED };
    State state_ = NONE;
    int depth_ = 0;
    NamePlace current_;
};

// Follows the bodies of types through the code tokens, to tell a member of an
// interface, which is public without the word.
class BodyTrack {
public:
    void step(const CodeToken& token, size_t file) {
        if (token.kind == CODE_WORD && token.text == "interface") {
            pending_ = NamePlace{"interface", file, token.line};
        } else if (token.kind == CODE_WORD && (token.text == "class" || token.text == "enum")) {
            pending_ = NamePlace{};
        } else if (is_mark(token, '{')) {
            bodies_.push_back(pending_);
            pending_ = NamePlace{};
        } else if (is_mark(token, '}') && !bodies_.empty()) {
            bodies_.pop_back();
        }
    }
    // The word "interface" whose body the last token stands in directly, or an empty
    // token.
    NamePlace interface_body() const { return bodies_.empty() ? NamePlace{} : bodies_.back(); }

private:
    NamePlace pending_;
    std::vector<NamePlace> bodies_;  // for each open brace, the interface it opens
};

// Follows what stands on the lines the collected declarations end on, besides those
// declarations: the rewrite takes out each such line whole, and with it any code there,
// or one end of a comment that goes on over other lines, whose rest would become code or
// would go on over code.
class LineTrack {
public:
    LineTrack(const RecordTable<ConstantDef>& defs, size_t file) : file_(file) {
        for (const ConstantDef& def : defs) lines_.push_back(def.line());
        lines_.erase(std::unique(lines_.begin(), lines_.end()), lines_.end());
    }

    // Notes `what`, something other than a collected declaration, on `line`.
    void other(int64_t line, std::string_view what) {
        if (std::binary_search(lines_.begin(), lines_.end(), line)) {
            shared_.emplace(line, NamePlace{std::string(what), file_, line});
        }
    }
    // A comment from `line` to `last`: one that stands on one line goes with it whole,
    // while taking out either end of a longer one would leave the other end.
    void comment(int64_t line, int64_t last) {
        if (last == line) return;
        other(line, "/*");
        other(last, "*/");
    }
    // A literal from `line` to `last`, shown by its opening quotes.
    void literal(const CodeToken& token, int64_t last) {
        const bool block = token.text.substr(0, 3) == "\"\"\"";
        const std::string_view opening = token.text.substr(0, block ? 3 : 1);
        other(token.line, opening);
        other(last, opening);
    }

    // The first thing other than the declarations noted on `line`, or nullptr.
    const NamePlace* on_line(int64_t line) const {
        const auto found = shared_.find(line);
        return found == shared_.end() ? nullptr : &found->second;
    }

private:
    size_t file_;
    std::vector<int64_t> lines_;  // the lines of the records, in order, each once
    std::unordered_map<int64_t, NamePlace> shared_;
};

// The walk of examine_file() over one text's code tokens.
class Examiner {
public:
    Examiner(const char* text, const RecordTable<ConstantDef>& defs, FileFacts& facts)
        : text_(text), defs_(defs), facts_(facts), lines_(defs, facts.file), met_(defs.size()) {
        for (const ConstantDef& def : defs) names_.insert(def.name());
    }

    void take(const CodeToken& token);
    // A whole comment or literal, which ends on line `last`.
    void take_piece(const CodeToken& piece, int64_t last);
    // Fills in, for each record, what else stands on its line.
    void finish();

private:
    void declaration_word(const CodeToken& token, const NamePlace* annotation);
    void whole_value(const CodeToken& token, bool after_run);
    void declared_name(const CodeToken& token);
    void other_word(const CodeToken& token);
    void meaning_after(const CodeToken& token);
    void lambda_parameters(const CodeToken& arrow);
    void enum_constants(const CodeToken& token);
    void type_bodies(const CodeToken& token);
    void other_meaning(const CodeToken& name, std::string_view shape, bool before);

    const char* text_;
    const RecordTable<ConstantDef>& defs_;
    FileFacts& facts_;
    WordSet names_;
    AnnotationTrack annotations_;
    BodyTrack bodies_;
    // The run of declaration words just read: its first word, the annotation before
    // it, and what it says of visibility.
    bool in_run_ = false;
    FileConstant run_;
    CodeToken before_;     // the code token before the current one
    CodeToken candidate_;  // a name after a type: declared, whatever comes next
    // A bare name of the table whose meaning the next token tells, and the token before
    // it; a name in parentheses alone, whose meaning the token after them tells.
    bool has_pending_ = false;
    CodeToken pending_;
    CodeToken pending_before_;
    bool pending_has_before_ = false;
    bool has_parenthesized_ = false;
    CodeToken parenthesized_;
    bool in_case_ = false;  // between "case" and the ":" or "->" that ends its labels
    // The braces open, and the enum body whose constant list is being read (its brace
    // depth, or -1), with the parentheses open in it and whether a constant's name may
    // come next.
    int braces_ = 0;
    // For each brace open, whether it opens a type's body (a class's, an anonymous
    // class's, an enum constant's) rather than a block; and what tells the next one:
    // a type's header read ("class", "record NAME"), a "new" whose parentheses are
    // not yet open, for each parenthesis open whether it holds a "new"'s arguments,
    // and whether such arguments just closed.
    std::vector<bool> type_bodies_;
    bool type_ahead_ = false;
    bool record_word_ = false;
    bool new_ahead_ = false;
    std::vector<bool> creation_parens_;
    bool creation_closed_ = false;
    // Of the run of declaration words: whether it stands directly in a type's body,
    // and whether it holds "static".
    bool run_in_type_body_ = false;
    bool run_static_ = false;
    bool enum_ahead_ = false;
    int enum_body_ = -1;
    int enum_parens_ = 0;
    bool enum_name_next_ = false;
    bool has_before_ = false;
    bool has_candidate_ = false;
    size_t next_ = 0;  // the next record whose name is still ahead
    // What stands on the records' lines: the words of a run not yet known to begin a
    // declaration, and where the declaration whose name was just read ends (its ";" is
    // the first after its value), while its tokens are still ahead.
    LineTrack lines_;
    std::vector<NamePlace> run_words_;
    const char* declaration_end_ = nullptr;
    std::vector<bool> met_;  // for each record, whether the walk met its name in code
    // Since the last code token: whether a doc comment came, and the first "#NAME" in
    // it or in the comments after it, which go with the declaration it documents.
    bool after_doc_ = false;
    NamePlace doc_reference_;
    // Since the last code token: the first doc comment, and that one again once
    // another doc comment has followed it.
    NamePlace first_doc_;
    NamePlace dangling_doc_;
    // Whether the run of declaration words holds "final" and "int", and how far a
    // "NAME = VALUE ;" after such a run has come, with its name and value.
    bool run_final_ = false;
    bool run_int_ = false;
    enum { NO_VALUE, VALUE_NAME, VALUE_ASSIGN, VALUE_WORD } value_step_ = NO_VALUE;
    CodeToken value_name_;
    CodeToken value_word_;
};

void Examiner::take(const CodeToken& token) {
    const NamePlace* annotation = annotations_.step(token, facts_.file);
    bodies_.step(token, facts_.file);
    meaning_after(token);
    type_bodies(token);
    enum_constants(token);
    if (token.kind == CODE_WORD && token.text == "case") {
        in_case_ = true;
    } else if (is_mark(token, ':') || (is_mark(token, '-') && token.text.data()[1] == '>')) {
        in_case_ = false;
    }
    if (is_mark(token, '-') && token.text.data()[1] == '>' && has_before_ &&
        is_mark(before_, ')')) {
        lambda_parameters(before_);
    }
    // Two names in a row are a type and a declared name (a variable, a parameter, a
    // pattern's binding): nothing of an expression stands so.
    if (has_candidate_) {
        facts_.declared.emplace(
            std::string(candidate_.text),
            NamePlace{std::string(candidate_.text), facts_.file, candidate_.line});
    }
    has_candidate_ = false;
    whole_value(token, in_run_ && run_final_ && run_int_);
    // Declarations do not overlap, so their names stand in table order.
    while (next_ < defs_.size() && defs_[next_].name().data() < token.text.data()) ++next_;
    if (token.kind == CODE_WORD && is_declaration_word(token.text)) {
        if (declaration_end_ == nullptr) {
            run_words_.push_back(NamePlace{std::string(token.text), facts_.file, token.line});
        }
        declaration_word(token, annotation);
    } else if (next_ < defs_.size() && defs_[next_].name().data() == token.text.data()) {
        run_words_.clear();  // the words of its declaration
        const std::string_view value = defs_[next_].value();
        declaration_end_ = value.data() + value.size();
        met_[next_] = true;
        declared_name(token);
    } else {
        for (const NamePlace& word : run_words_) lines_.other(word.line, word.token);
        run_words_.clear();
        if (declaration_end_ == nullptr) {
            lines_.other(token.line, token.text);
        } else if (is_mark(token, ';') && token.text.data() >= declaration_end_) {
            declaration_end_ = nullptr;
        }
        in_run_ = false;
        if (token.kind == CODE_WORD) other_word(token);
    }
    before_ = token;
    has_before_ = true;
    after_doc_ = false;
    doc_reference_ = NamePlace{};
    first_doc_ = dangling_doc_ = NamePlace{};
}

void Examiner::take_piece(const CodeToken& piece, int64_t last) {
    if (piece.kind == CODE_COMMENT) {
        if (is_doc_comment(piece.text)) {
            // javac's doc comment of a declaration is the last one before it.
            after_doc_ = true;
            doc_reference_ = NamePlace{};
            if (first_doc_.token.empty()) {
                first_doc_ = NamePlace{"/**", facts_.file, piece.line};
            } else if (dangling_doc_.token.empty()) {
                dangling_doc_ = first_doc_;
            }
        }
        const std::string_view named = after_doc_ && doc_reference_.token.empty()
                                           ? first_hash_name(piece.text)
                                           : std::string_view();
        if (!named.empty()) doc_reference_ = NamePlace{std::string(named), facts_.file, piece.line};
        lines_.comment(piece.line, last);
    } else {
        lines_.literal(piece, last);
    }
}

// A record whose name the walk did not meet in code stands where the walk saw a comment
// or a literal: its line is taken as shared, which keeps it.
void Examiner::finish() {
    for (size_t i = 0; i < defs_.size(); ++i) {
        if (!met_[i]) lines_.other(defs_[i].line(), defs_[i].name());
    }
    for (size_t i = 0; i < defs_.size(); ++i) {
        const NamePlace* shared = lines_.on_line(defs_[i].line());
        if (shared != nullptr) facts_.constants[i].shared_line = *shared;
    }
}

// Follows "final int NAME = VALUE;" that is no record, VALUE a bare name of the table,
// from the token after the run of declaration words (`after_run`) on.
void Examiner::whole_value(const CodeToken& token, bool after_run) {
    const bool bare = token.kind == CODE_WORD && token.name.size() == token.text.size();
    if (after_run && bare) {
        value_step_ = VALUE_NAME;
        value_name_ = token;
    } else if (value_step_ == VALUE_NAME && is_mark(token, '=')) {
        value_step_ = VALUE_ASSIGN;
    } else if (value_step_ == VALUE_ASSIGN && bare && names_.has(token.text)) {
        value_step_ = VALUE_WORD;
        value_word_ = token;
    } else {
        if (value_step_ == VALUE_WORD && is_mark(token, ';')) {
            facts_.whole_value.emplace(
                std::string(value_word_.text),
                NamePlace{std::string(value_name_.text), facts_.file, value_name_.line});
        }
        value_step_ = NO_VALUE;
    }
}

// A word of the run of modifiers (and "int") before a declaration's name.
void Examiner::declaration_word(const CodeToken& token, const NamePlace* annotation) {
    const size_t file = facts_.file;
    if (!in_run_) {
        in_run_ = true;
        run_final_ = run_int_ = false;
        run_ = FileConstant{};
        run_.first_word = NamePlace{std::string(token.text), file, token.line};
        run_.doc_reference = doc_reference_;
        run_.dangling_doc = dangling_doc_;
        if (annotation != nullptr) run_.annotation = *annotation;
        run_in_type_body_ = !type_bodies_.empty() && type_bodies_.back();
        run_static_ = false;
    }
    if (token.text == "static") run_static_ = true;
    if (token.text != "int") {
        if (!run_.modifiers.empty()) run_.modifiers += ' ';
        run_.modifiers += token.text;
    }
    if (token.text == "final") run_final_ = true;
    if (token.text == "int") run_int_ = true;
    if (token.text == "private") run_.is_private = true;
    if (token.text == "public" || token.text == "protected") {
        run_.visibility = NamePlace{std::string(token.text), file, token.line};
    }
}

// The name of the collected declaration `defs_[next_]`.
void Examiner::declared_name(const CodeToken& token) {
    FileConstant& constant = facts_.constants[next_++];
    constant.name_line = token.line;
    if (in_run_) {
        constant.is_private = run_.is_private;
        constant.visibility = run_.visibility;
        constant.annotation = run_.annotation;
        constant.first_word = run_.first_word;
        constant.doc_reference = run_.doc_reference;
        constant.dangling_doc = run_.dangling_doc;
        constant.modifiers = run_.modifiers;
    }
    if (constant.visibility.token.empty() && !constant.is_private) {
        constant.visibility = bodies_.interface_body();
    }
    // A field without "static" is each object's, but in an interface, where every
    // field is static.
    if (in_run_ && run_in_type_body_ && !run_static_ && bodies_.interface_body().token.empty()) {
        constant.instance_field = NamePlace{constant.name, facts_.file, token.line};
    }
    in_run_ = false;
}

// Any other word: a qualified use, or where the name stands alone, a use that may be
// spaced from its qualifier or the name of another declaration.
void Examiner::other_word(const CodeToken& token) {
    const std::string_view name = token.name;
    if (!names_.has(name)) return;
    const std::string key(name);
    const NamePlace place{std::string(token.text), facts_.file, token.line};
    if (name.size() != token.text.size()) {
        facts_.qualified.emplace(key, place);
        return;
    }
    facts_.used.emplace(key, place);
    // Words before a name that make it a type or a label: it cannot be the constant.
    static const WordSet TYPE_OR_LABEL = {"class",  "interface", "enum",  "extends",  "implements",
                                          "throws", "new",       "break", "continue", "instanceof"};
    if (has_before_ &&
        ((before_.kind == CODE_WORD && TYPE_OR_LABEL.has(before_.text)) || is_mark(before_, '@'))) {
        other_meaning(token, before_.text, true);
    }
    has_pending_ = true;
    pending_ = token;
    pending_has_before_ = has_before_;
    pending_before_ = before_;
    if (has_before_ && before_.kind == CODE_WORD && before_.text.back() == '.') {
        facts_.spaced.emplace(
            key, NamePlace{std::string(before_.text) + " " + key, facts_.file, token.line});
    }
    has_candidate_ = has_before_ && ends_type(before_, text_);
    candidate_ = token;
}

// Notes that `name` stands where it cannot mean the constant, told by `shape`, what
// stands `before` it or after it.
void Examiner::other_meaning(const CodeToken& name, std::string_view shape, bool before) {
    const std::string key(name.text);
    const std::string token = before ? std::string(shape) + " " + key : key + std::string(shape);
    facts_.other_meaning.emplace(key, NamePlace{token, facts_.file, name.line});
}

// What the token after a bare name of the table tells of it: a method called ("N("),
// a lambda's parameter ("N ->"), a variable assigned ("N =", "N++", "N +=") or indexed
// ("N["), a label ("N:" where a statement begins), a type ("<N>", "<N,", "(N) x").
void Examiner::meaning_after(const CodeToken& token) {
    if (has_parenthesized_) {
        has_parenthesized_ = false;
        const bool arrow = is_mark(token, '-') && token.text.data()[1] == '>';
        const bool operand = (token.kind == CODE_WORD && token.text[0] != '.') ||
                             token.kind == CODE_NUMBER || is_mark(token, '(');
        if (arrow || operand) {
            other_meaning(parenthesized_, arrow ? ") ->" : ")", false);
        }
    }
    if (!has_pending_) return;
    has_pending_ = false;
    const CodeToken& name = pending_;
    const bool has_before = pending_has_before_;
    const CodeToken& before = pending_before_;
    // "<" glued to a word opens type arguments or parameters ("List<N>"), not "1 << N".
    const bool in_angles = has_before && is_mark(before, '<') && before.text.data() != text_ &&
                           is_ident_char(before.text.data()[-1]);
    if (token.kind != CODE_MARK) {
        // "<N extends" bounds a type parameter, whatever stands before the "<".
        if (has_before && is_mark(before, '<') && token.kind == CODE_WORD &&
            (token.text == "extends" || token.text == "super")) {
            other_meaning(name, " " + std::string(token.text), false);
        }
        return;
    }
    const char c = token.text[0];
    const char after = token.text.data()[1];
    const bool glued = token.text.data() == name.text.data() + name.text.size();
    std::string_view shape;
    if (c == '(') {
        shape = "(";
    } else if (c == '-' && after == '>') {
        if (in_case_) return;  // "case N ->" of a switch
        shape = " ->";
    } else if (c == '=' && after != '=') {
        shape = " =";
    } else if ((c == '+' || c == '-') && after == c) {
        shape = c == '+' ? "++" : "--";
    } else if (std::string_view("*/%&|^+-").find(c) != std::string_view::npos && after == '=') {
        shape = " op=";
    } else if (c == '[') {
        shape = "[";
    } else if (c == ':' && (!has_before || is_mark(before, ';') || is_mark(before, '{') ||
                            is_mark(before, '}'))) {
        shape = ":";
    } else if (in_angles && (c == '>' || c == ',')) {
        shape = c == '>' ? ">" : ",";
    } else if (has_before && is_mark(before, '<') && c == '>' && glued && after != '>' &&
               after != '=') {
        // "<N>" of a method's type parameters, after blanks: no comparison closes so.
        shape = ">";
    } else if (has_before && is_mark(before, ',') && c == '>' && glued) {
        shape = ">";
    } else if (c == ')' && has_before && is_mark(before, '(')) {
        has_parenthesized_ = true;
        parenthesized_ = name;
        return;
    } else {
        return;
    }
    other_meaning(name, shape, false);
}

// The parameters of a lambda whose list, untyped, closes at `close` right before its
// "->": "(a, N) ->". A typed list is read as declarations are.
void Examiner::lambda_parameters(const CodeToken& close) {
    const char* p = close.text.data();
    const char* open = p;
    while (open != text_ && (is_name_char(open[-1]) || open[-1] == ',' || is_blank(open[-1]))) {
        --open;
    }
    if (open == text_ || open[-1] != '(') return;
    for (const char* q = open; q < p;) {
        while (q < p && !is_name_char(*q)) ++q;
        const char* start = q;
        while (q < p && is_name_char(*q)) ++q;
        const std::string_view word(start, static_cast<size_t>(q - start));
        if (!word.empty() && names_.has(word)) {
            CodeToken named{CODE_WORD, word, word, close.line};
            other_meaning(named, ") ->", false);
        }
    }
}

// Tells each brace that opens a type's body from one that opens a block: after a
// type's header ("class", "interface", "enum", "record NAME", up to its "{"), after
// the arguments of a "new" ("new T(...) {", an anonymous class), and in an enum's
// constant list ("K {", "K(1) {"). Reads the enum state before enum_constants() moves
// it on for the same token.
void Examiner::type_bodies(const CodeToken& token) {
    const bool closed = creation_closed_;
    creation_closed_ = false;
    if (record_word_) {
        record_word_ = false;
        if (token.kind == CODE_WORD) type_ahead_ = true;
    }
    if (token.kind == CODE_WORD) {
        if (token.text == "class" || token.text == "interface" || token.text == "enum") {
            type_ahead_ = true;
        } else if (token.text == "record") {
            record_word_ = true;
        } else if (token.text == "new") {
            new_ahead_ = true;
        }
        return;
    }
    if (is_mark(token, '(')) {
        creation_parens_.push_back(new_ahead_);
        new_ahead_ = false;
    } else if (is_mark(token, ')')) {
        if (!creation_parens_.empty()) {
            creation_closed_ = creation_parens_.back();
            creation_parens_.pop_back();
        }
    } else if (is_mark(token, '{')) {
        const bool enum_constant = enum_body_ == braces_ && enum_parens_ == 0 && braces_ != 0;
        type_bodies_.push_back(type_ahead_ || closed || enum_constant);
        type_ahead_ = new_ahead_ = false;
    } else if (is_mark(token, '}')) {
        if (!type_bodies_.empty()) type_bodies_.pop_back();
    } else if (is_mark(token, ';') || is_mark(token, '[')) {
        type_ahead_ = type_ahead_ && !is_mark(token, ';');
        new_ahead_ = false;
    }
}

// Follows the constant list of each enum body: the names at its start, each after "{"
// or ",", outside parentheses, up to its ";" or "}".
void Examiner::enum_constants(const CodeToken& token) {
    if (token.kind == CODE_WORD && token.text == "enum") {
        enum_ahead_ = true;
    } else if (is_mark(token, '{')) {
        ++braces_;
        if (enum_ahead_) {
            enum_ahead_ = false;
            enum_body_ = braces_;
            enum_parens_ = 0;
            enum_name_next_ = true;
        }
    } else if (is_mark(token, '}')) {
        if (enum_body_ == braces_) enum_body_ = -1;
        --braces_;
    } else if (enum_body_ == braces_) {
        if (is_mark(token, '(')) {
            ++enum_parens_;
        } else if (is_mark(token, ')')) {
            --enum_parens_;
        } else if (enum_parens_ == 0 && is_mark(token, ',')) {
            enum_name_next_ = true;
        } else if (enum_parens_ == 0 && is_mark(token, ';')) {
            enum_body_ = -1;
        } else if (enum_parens_ == 0 && enum_name_next_ && token.kind == CODE_WORD &&
                   !(has_before_ && is_mark(before_, '@'))) {
            enum_name_next_ = false;
            if (names_.has(token.text)) other_meaning(token, "enum constant", true);
        }
    }
}

}  // namespace

FileFacts examine_file(const char* text, const RecordTable<ConstantDef>& defs, size_t file) {
    FileFacts facts;
    facts.file = file;
    for (const ConstantDef& def : defs) {
        FileConstant constant;
        constant.name = std::string(def.name());
        constant.value = std::string(def.value());
        constant.line = constant.name_line = def.line();
        constant.first_word = NamePlace{constant.name, file, def.line()};
        facts.constants.push_back(std::move(constant));
    }
    if (defs.empty()) return facts;
    Examiner examiner(text, defs, facts);
    CodeWalk walk(text);
    for (CodeToken token; walk.next_piece(token);) {
        if (token.kind == CODE_COMMENT || token.kind == CODE_LITERAL) {
            examiner.take_piece(token, walk.line());
        } else {
            examiner.take(token);
        }
    }
    examiner.finish();
    return facts;
}

}  // namespace tovrin
