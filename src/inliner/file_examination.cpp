#include "inliner/file_examination.h"

#include <string>
#include <string_view>
#include <utility>

#include "inliner/code_walk.h"
#include "inliner/token_words.h"
#include "inliner/word_set.h"

namespace tovrin {

namespace {

bool is_mark(const CodeToken& token, char c) {
    return token.kind == CODE_MARK && token.text[0] == c;
}

// Whether a name after `before` stands where a declaration's name does: after a type,
// which ends in a primitive type word, another word that is no keyword, "]" or a ">"
// that closes type arguments (glued to what it follows, so not a comparison or "->").
bool ends_type(const CodeToken& before, const char* text) {
    if (before.kind == CODE_WORD) {
        return before.text.front() != '.' && before.text.back() != '.' &&
               (is_primitive_type(before.text) || !is_keyword(before.text));
    }
    if (is_mark(before, ']')) return true;
    if (!is_mark(before, '>') || before.text.data() == text) return false;
    const char glued = before.text.data()[-1];
    return glued != ' ' && glued != '\t' && glued != '\n' && glued != '\r' && glued != '-' &&
           glued != '=';
}

// Whether `after` ends the name of a declaration: "=", ";", ",", ")", "(" or ":".
bool ends_declared_name(const CodeToken& after) {
    if (after.kind != CODE_MARK) return false;
    const char c = after.text[0];
    return c == '=' || c == ';' || c == ',' || c == ')' || c == '(' || c == ':';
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

// The walk of examine_file() over one text's code tokens.
class Examiner {
public:
    Examiner(const char* text, const RecordTable<ConstantDef>& defs, FileFacts& facts)
        : text_(text), defs_(defs), facts_(facts) {
        for (const ConstantDef& def : defs) names_.insert(def.name());
    }

    void take(const CodeToken& token);

private:
    void declaration_word(const CodeToken& token, const NamePlace* annotation);
    void declared_name(const CodeToken& token);
    void other_word(const CodeToken& token);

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
    CodeToken candidate_;  // a name after a type, declared if the next token fits
    bool has_before_ = false;
    bool has_candidate_ = false;
    size_t next_ = 0;  // the next record whose name is still ahead
};

void Examiner::take(const CodeToken& token) {
    const NamePlace* annotation = annotations_.step(token, facts_.file);
    bodies_.step(token, facts_.file);
    if (has_candidate_ && ends_declared_name(token)) {
        facts_.declared.emplace(
            std::string(candidate_.text),
            NamePlace{std::string(candidate_.text), facts_.file, candidate_.line});
    }
    has_candidate_ = false;
    // Declarations do not overlap, so their names stand in table order.
    while (next_ < defs_.size() && defs_[next_].name().data() < token.text.data()) ++next_;
    if (token.kind == CODE_WORD && is_declaration_word(token.text)) {
        declaration_word(token, annotation);
    } else if (next_ < defs_.size() && defs_[next_].name().data() == token.text.data()) {
        declared_name(token);
    } else {
        in_run_ = false;
        if (token.kind == CODE_WORD) other_word(token);
    }
    before_ = token;
    has_before_ = true;
}

// A word of the run of modifiers (and "int") before a declaration's name.
void Examiner::declaration_word(const CodeToken& token, const NamePlace* annotation) {
    const size_t file = facts_.file;
    if (!in_run_) {
        in_run_ = true;
        run_ = FileConstant{};
        run_.first_word = NamePlace{std::string(token.text), file, token.line};
        if (annotation != nullptr) run_.annotation = *annotation;
    }
    if (token.text != "int") {
        if (!run_.modifiers.empty()) run_.modifiers += ' ';
        run_.modifiers += token.text;
    }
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
        constant.modifiers = run_.modifiers;
    }
    if (constant.visibility.token.empty() && !constant.is_private) {
        constant.visibility = bodies_.interface_body();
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
    if (has_before_ && before_.kind == CODE_WORD && before_.text.back() == '.') {
        facts_.spaced.emplace(
            key, NamePlace{std::string(before_.text) + " " + key, facts_.file, token.line});
    }
    has_candidate_ = has_before_ && ends_type(before_, text_);
    candidate_ = token;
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
    for (CodeToken token; walk.next_code(token);) examiner.take(token);
    return facts;
}

}  // namespace tovrin
