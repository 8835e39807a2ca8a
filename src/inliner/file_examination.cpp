#include "inliner/file_examination.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inliner/code_walk.h"
#include "inliner/name_contexts.h"
#include "inliner/token_words.h"
#include "inliner/type_track.h"
#include "inliner/unicode_escape.h"
#include "inliner/word_set.h"

namespace tovrin {

namespace {

bool is_mark(const CodeToken& token, char c) {
    return token.kind == CODE_MARK && token.text[0] == c;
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

    // Notes `what`, something other than a collected declaration, on `line`. Only the
    // first thing noted on a line is kept; most tokens stand on the line of the one
    // before, whose answer is asked once.
    void other(int64_t line, std::string_view what) {
        if (line != asked_) {
            asked_ = line;
            asked_holds_ =
                std::binary_search(lines_.begin(), lines_.end(), line) && shared_.count(line) == 0;
        }
        if (!asked_holds_) return;
        shared_.emplace(line, NamePlace{std::string(what), file_, line});
        asked_holds_ = false;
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
    // The line other() was last asked of, and whether something noted there is kept.
    int64_t asked_ = -1;
    bool asked_holds_ = false;
};

// The walk of examine_file() over one text's code tokens.
class Examiner {
public:
    Examiner(const char* text, const RecordTable<ConstantDef>& defs, FileFacts& facts)
        : text_(text),
          defs_(defs),
          facts_(facts),
          types_(text),
          meaning_(text, names_, facts.file, facts.other_meaning),
          record_bodies_(defs.size(), -1),
          lines_(defs, facts.file),
          met_(defs.size()) {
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
    void escaped_word(const CodeToken& token);
    void follow_structure(const CodeToken& token);
    void note_hidden_uses();
    void case_label(const CodeToken& token);
    void note_enum_labels();
    void note_literal_names();
    void declared_after_type();

    const char* text_;
    const RecordTable<ConstantDef>& defs_;
    FileFacts& facts_;
    WordSet names_;
    AnnotationTrack annotations_;
    StructureTrack structure_;
    TypeTrack types_;
    std::vector<int> body_types_;  // for each pair of braces, its type's index, or -1
    MeaningTrack meaning_;
    // The braces each record stands in, and each bare use of a name of the table with
    // the braces it stands in, for note_hidden_uses().
    struct BareUse {
        std::string_view name;
        int body;
        int64_t line;
    };
    std::vector<int> record_bodies_;
    std::vector<BareUse> bare_uses_;
    // For each switch's block (its braces' index), whether every label is a bare name,
    // as an enum's constants are, and the labels that are names of the table.
    struct SwitchLabels {
        bool bare = true;
        std::vector<std::string_view> others;  // the bare names that are none of the table
        std::vector<CodeToken> names;
    };
    std::unordered_map<int, SwitchLabels> switches_;
    // The names the file declares right after "int": variables of no enum's type.
    std::unordered_set<std::string_view> int_names_;
    // The run of declaration words just read: its first word, the annotation before
    // it, and what it says of visibility.
    FileConstant run_;
    CodeToken before_;     // the code token before the current one
    CodeToken candidate_;  // a name after a type: declared, whatever comes next
    size_t next_ = 0;      // the next record whose name is still ahead
    // What stands on the records' lines: the words of a run not yet known to begin a
    // declaration, and where the declaration whose name was just read ends (its ";" is
    // the first after its value), while its tokens are still ahead.
    LineTrack lines_;
    std::vector<NamePlace> run_words_;
    const char* declaration_end_ = nullptr;
    std::vector<bool> met_;            // for each record, whether the walk met its name in code
    std::vector<CodeToken> literals_;  // the file's literals, whole, in order
    // Since the last code token: the first "#NAME" in a doc comment or in the comments
    // after it, which go with the declaration it documents; the first doc comment, and
    // that one again once another doc comment has followed it.
    NamePlace doc_reference_;
    NamePlace first_doc_;
    NamePlace dangling_doc_;
    // How far a "NAME = VALUE ;" after a run of "final" and "int" has come, with its
    // name and value.
    enum { NO_VALUE, VALUE_NAME, VALUE_ASSIGN, VALUE_WORD } value_step_ = NO_VALUE;
    CodeToken value_name_;
    CodeToken value_word_;
    bool in_run_ = false;
    bool has_before_ = false;
    bool has_candidate_ = false;
    bool after_doc_ = false;  // a doc comment came since the last code token
    // Whether the run of declaration words holds "final" and "int" and "static", and
    // stands directly in a type's body.
    bool run_final_ = false;
    bool run_int_ = false;
    bool run_static_ = false;
    bool run_in_type_body_ = false;
};

void Examiner::take(const CodeToken& token) {
    const NamePlace* annotation = annotations_.step(token, facts_.file);
    follow_structure(token);
    declared_after_type();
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
        if (token.escaped) escaped_word(token);
        if (token.kind == CODE_WORD) other_word(token);
    }
    before_ = token;
    has_before_ = true;
    if (after_doc_) {  // most tokens follow no doc comment: nothing to let go of
        after_doc_ = false;
        doc_reference_ = first_doc_ = dangling_doc_ = NamePlace{};
    }
}

// Two names in a row are a type and a declared name (a variable, a parameter, a
// pattern's binding): nothing of an expression stands so. The candidate is the name
// after a type, met with the token before this one.
void Examiner::declared_after_type() {
    if (has_candidate_) {
        facts_.declared.emplace(
            std::string(candidate_.name),
            NamePlace{std::string(candidate_.text), facts_.file, candidate_.line});
    }
    has_candidate_ = false;
}

// Takes the token into what follows the braces, the types, the labels of switches
// and the meanings of bare names.
void Examiner::follow_structure(const CodeToken& token) {
    const CodeToken* before = has_before_ ? &before_ : nullptr;
    meaning_.step(token, before, structure_.in_case());
    const bool enum_constant = structure_.step(token, before);
    if (enum_constant && is_bare(token) && names_.has(token.name)) {
        meaning_.note(token, "enum constant", true);
    }
    types_.step(token, before, structure_, enum_constant);
    if (structure_.in_case()) case_label(token);
    if (token.kind == CODE_WORD && before != nullptr && before->text.size() == 3 &&
        before->text == "int" && is_bare(token)) {
        int_names_.insert(token.text);
    }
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
        literals_.push_back(piece);
        const int body = structure_.current_body();
        if (structure_.in_case() && body != -1) switches_[body].bare = false;
    }
}

// A token of a case's labels, in the block of a switch: a bare name, a "," between
// labels, or anything else (a number, a qualified name, an operator), which no
// label of an enum's switch holds.
void Examiner::case_label(const CodeToken& token) {
    const int body = structure_.current_body();
    if (body == -1 || !structure_.bodies()[static_cast<size_t>(body)].switch_block) return;
    if (token.kind == CODE_WORD && token.text == "case") return;
    SwitchLabels& labels = switches_[body];
    if (token.kind == CODE_WORD && token.name.size() == token.text.size()) {
        if (names_.has(token.text)) {
            labels.names.push_back(token);
        } else {
            labels.others.push_back(token.text);
        }
    } else if (!is_mark(token, ',')) {
        labels.bare = false;
    }
}

// A switch whose labels are all bare names may be one over an enum, whose constants
// they then are, whatever else the names mean where the switch stands; the selector's
// type is not followed. Where a label is neither a constant of the file nor a name it
// declares after "int", the switch is taken for an enum's and each label of the table
// keeps its name; where none is, each is noted for the run to tell whether an enum of
// it has a constant of the name.
void Examiner::note_enum_labels() {
    for (const auto& entry : switches_) {
        if (!entry.second.bare) continue;
        const std::vector<std::string_view>& others = entry.second.others;
        const bool enum_like =
            std::any_of(others.begin(), others.end(),
                        [&](std::string_view name) { return int_names_.count(name) == 0; });
        for (const CodeToken& label : entry.second.names) {
            if (enum_like) {
                meaning_.note(label, "case", true);
            } else {
                facts_.case_labels.emplace(
                    std::string(label.text),
                    NamePlace{"case " + std::string(label.text), facts_.file, label.line});
            }
        }
    }
}

// A record whose name the walk did not meet in code stands where the walk saw a comment
// or a literal: its line is taken as shared, which keeps it.
void Examiner::finish() {
    facts_.types = types_.finish(structure_, body_types_);
    if (!structure_.balanced()) {
        facts_.types.followed = false;
        facts_.unbalanced = NamePlace{"}", facts_.file, structure_.unbalanced_line()};
    }
    for (size_t i = 0; i < defs_.size(); ++i) {
        const int body = record_bodies_[i];
        if (body != -1) facts_.constants[i].owner = body_types_[static_cast<size_t>(body)];
    }
    note_hidden_uses();
    note_enum_labels();
    note_literal_names();
    for (size_t i = 0; i < defs_.size(); ++i) {
        if (!met_[i]) lines_.other(defs_[i].line(), defs_[i].name());
    }
    for (size_t i = 0; i < defs_.size(); ++i) {
        const NamePlace* shared = lines_.on_line(defs_[i].line());
        if (shared != nullptr) facts_.constants[i].shared_line = *shared;
    }
}

// The words of the file's literals that name its local constants: only the file's own
// text may name a local constant, and the rewrite replaces names in literals too. Most
// files declare none, and their literals are not looked into.
void Examiner::note_literal_names() {
    WordSet locals;
    for (const FileConstant& constant : facts_.constants) {
        if (constant.owner < 0) locals.insert(constant.name);
    }
    if (locals.empty()) return;
    std::vector<CodeToken> words;
    for (const CodeToken& piece : literals_) {
        words.clear();
        CodeWalk::words_inside(piece, words,
                               [&locals](std::string_view name) { return locals.has(name); });
        for (const CodeToken& word : words) {
            facts_.in_literal.emplace(std::string(word.name),
                                      NamePlace{std::string(word.text), facts_.file, word.line});
        }
    }
}

// Where each bare use of a name of the table stands against the records of the name:
// it takes the innermost record whose braces hold it, unless a member inherited by a
// type between takes it first, which the run's model of types tells (an inherited
// check of that type); where no record's braces hold it, a supertype of the class
// around it, which this file does not tell, may declare it. A record whose name the
// walk did not meet stands nowhere, and takes no use.
void Examiner::note_hidden_uses() {
    const std::vector<StructureTrack::Body>& bodies = structure_.bodies();
    std::unordered_map<std::string_view, std::vector<int>> records;  // their braces
    for (size_t i = 0; i < record_bodies_.size(); ++i) {
        if (met_[i]) records[defs_[i].name()].push_back(record_bodies_[i]);
    }
    std::set<std::pair<std::string_view, int>> checked;
    for (const BareUse& use : bare_uses_) {
        const auto found = records.find(use.name);
        if (found == records.end()) continue;
        std::vector<int> between;
        int at = use.body;
        for (; at != -1; at = bodies[static_cast<size_t>(at)].parent) {
            if (std::find(found->second.begin(), found->second.end(), at) != found->second.end()) {
                break;
            }
            const StructureTrack::Body& body = bodies[static_cast<size_t>(at)];
            if (body.type && body.supertypes_to != body.supertypes_from) between.push_back(at);
        }
        if (at == -1) {
            facts_.may_be_hidden.emplace(std::string(use.name),
                                         NamePlace{"outside its class", facts_.file, use.line});
            continue;
        }
        for (const int body : between) {
            const int type = body_types_[static_cast<size_t>(body)];
            if (!checked.emplace(use.name, type).second) continue;
            facts_.inherited_checks[std::string(use.name)].push_back(
                InheritedCheck{type, use.line});
        }
    }
}

// Follows "final int NAME = VALUE;" that is no record, VALUE a bare name of the table,
// from the token after the run of declaration words (`after_run`) on.
void Examiner::whole_value(const CodeToken& token, bool after_run) {
    const bool bare = token.kind == CODE_WORD && is_bare(token);
    if (after_run && bare) {
        value_step_ = VALUE_NAME;
        value_name_ = token;
    } else if (value_step_ == VALUE_NAME && is_mark(token, '=')) {
        value_step_ = VALUE_ASSIGN;
    } else if (value_step_ == VALUE_ASSIGN && bare && names_.has(token.name)) {
        value_step_ = VALUE_WORD;
        value_word_ = token;
    } else {
        if (value_step_ == VALUE_WORD && is_mark(token, ';')) {
            facts_.whole_value.emplace(
                std::string(value_word_.name),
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
        run_in_type_body_ = structure_.in_type_body();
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
    record_bodies_[next_] = structure_.current_body();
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
    const int64_t interface_line = structure_.interface_body_line();
    if (constant.visibility.token.empty() && !constant.is_private && interface_line != 0) {
        constant.visibility = NamePlace{"interface", facts_.file, interface_line};
    }
    // A field without "static" is each object's, but in an interface, where every
    // field is static.
    if (in_run_ && run_in_type_body_ && !run_static_ && interface_line == 0) {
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
    if (!is_bare(token)) {
        facts_.qualified.emplace(key, place);
        return;
    }
    if (token.escaped) facts_.escaped.emplace(key, place);
    facts_.used.emplace(key, place);
    bare_uses_.push_back({name, structure_.current_body(), token.line});
    meaning_.name(token, has_before_ ? &before_ : nullptr);
    if (has_before_ && before_.kind == CODE_WORD && before_.text.back() == '.') {
        facts_.spaced.emplace(
            key, NamePlace{std::string(before_.text) + " " + key, facts_.file, token.line});
    }
    has_candidate_ = has_before_ && ends_type(before_, text_);
    candidate_ = token;
}

// A word or number written with a unicode escape: one that decodes to a keyword changes
// the tokens the structure turns on; and each run of plain name bytes in it that is a
// name of the table is a token the rewrite would replace, cutting into the word.
void Examiner::escaped_word(const CodeToken& token) {
    if (token.kind == CODE_WORD && is_bare(token) && changes_structure(token.name) &&
        facts_.changed_tokens.token.empty()) {
        facts_.changed_tokens = NamePlace{std::string(token.text), facts_.file, token.line};
    }
    // The scanner takes the bytes between backslashes as its tokens ("u0041BC" after
    // one), and a dotted one is qualified, which the rewrite leaves alone.
    const std::string_view text = token.text;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\\', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        if (part.find('.') == std::string_view::npos && names_.has(part)) {
            facts_.escaped.emplace(std::string(part),
                                   NamePlace{std::string(text), facts_.file, token.line});
        }
        at = end + 1;
    }
}

}  // namespace

FileFacts examine_file(const char* text, const RecordTable<ConstantDef>& defs, size_t file,
                       UseSearch* search) {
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
    if (defs.empty()) {
        facts.types = read_types(text, search);
        return facts;
    }
    Examiner examiner(text, defs, facts);
    CodeWalk walk(text);
    for (CodeToken token; walk.next_piece(token);) {
        if (search != nullptr) search->take(token);
        if (token.kind == CODE_COMMENT || token.kind == CODE_LITERAL) {
            examiner.take_piece(token, walk.line());
        } else {
            examiner.take(token);
        }
    }
    examiner.finish();
    // An escape the walk met as an escaped keyword, or one found here: the first in
    // the text.
    const std::optional<TokenChangingEscape> escape =
        first_token_changing_escape(text, walk.first_code_escape());
    if (escape &&
        (facts.changed_tokens.token.empty() || escape->line < facts.changed_tokens.line)) {
        facts.changed_tokens = NamePlace{escape->written, file, escape->line};
    }
    if (search != nullptr) search->finish(escape);
    if (!facts.changed_tokens.token.empty()) facts.types.followed = false;
    return facts;
}

}  // namespace tovrin
