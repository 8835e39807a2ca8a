#include "inliner/cross_file.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "inliner/code_walk.h"
#include "inliner/name_hash.h"

namespace tovrin {

namespace {

// A set of words, looked up by their hash only when a word's length and first byte
// are those of a member: most words of code are none of them.
class WordSet {
public:
    WordSet() = default;
    WordSet(std::initializer_list<std::string_view> words) {
        for (const std::string_view word : words) insert(word);
    }

    void insert(std::string_view word) {
        words_.insert(word);
        lengths_ |= length_bit(word);
        if (!word.empty()) firsts_[first_of(word) / 64] |= first_bit(word);
    }
    bool has(std::string_view word) const {
        if ((lengths_ & length_bit(word)) == 0) return false;
        if (!word.empty() && (firsts_[first_of(word) / 64] & first_bit(word)) == 0) return false;
        return words_.count(word) != 0;
    }

private:
    // Bit n for a length n below 63, bit 63 for any longer.
    static uint64_t length_bit(std::string_view word) {
        return uint64_t{1} << std::min<size_t>(word.size(), 63);
    }
    static unsigned first_of(std::string_view word) { return static_cast<unsigned char>(word[0]); }
    static uint64_t first_bit(std::string_view word) { return uint64_t{1} << first_of(word) % 64; }

    std::unordered_set<std::string_view> words_;
    uint64_t lengths_ = 0;
    uint64_t firsts_[4] = {};
};

bool is_mark(const CodeToken& token, char c) {
    return token.kind == CODE_MARK && token.text[0] == c;
}

// The words that may stand in a declaration's run before its name: the collector's
// modifiers and the other field modifiers Java has.
bool is_declaration_word(std::string_view word) {
    static const WordSet words = {"public", "protected", "private",   "static",
                                  "final",  "int",       "transient", "volatile"};
    return words.has(word);
}

bool is_primitive_type(std::string_view word) {
    static const WordSet words = {"boolean", "byte",  "char",   "short", "int",
                                  "long",    "float", "double", "void"};
    return words.has(word);
}

// Java's keywords and literal words that are not type names, and "yield", which
// stands before an expression.
bool is_keyword(std::string_view word) {
    static const WordSet words = {
        "abstract",  "assert",  "break",     "case",    "catch",      "class",        "const",
        "continue",  "default", "do",        "else",    "enum",       "extends",      "final",
        "finally",   "for",     "goto",      "if",      "implements", "import",       "instanceof",
        "interface", "native",  "new",       "package", "private",    "protected",    "public",
        "return",    "static",  "strictfp",  "super",   "switch",     "synchronized", "this",
        "throw",     "throws",  "transient", "try",     "volatile",   "while",        "true",
        "false",     "null",    "yield"};
    return words.has(word);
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

namespace {

// The two places of a name in a sieve of `bits` bits, a power of two.
std::pair<size_t, size_t> sieve_places(std::string_view name, size_t bits) {
    const uint64_t hash = fnv1a(name);
    return {static_cast<size_t>(hash) & (bits - 1), static_cast<size_t>(hash >> 32) & (bits - 1)};
}

}  // namespace

void UseIndex::add_declared(const FileFacts& facts) {
    std::unordered_set<std::string> values;  // "NAME=VALUE" already noted for this file
    for (const FileConstant& constant : facts.constants) {
        const auto noted = declared_.emplace(constant.name, false);
        if (noted.second) {
            lookup_.emplace(noted.first->first, false);
            if (constant.name.size() > 1) {
                const uint32_t pair = byte_pair(constant.name[0], constant.name[1]);
                pairs_[pair / 64] |= uint64_t{1} << pair % 64;
            }
            const auto places = sieve_places(constant.name, sieve_.size() * 64);
            sieve_[places.first / 64] |= uint64_t{1} << places.first % 64;
            sieve_[places.second / 64] |= uint64_t{1} << places.second % 64;
        }
        if (constant.is_private) continue;
        noted.first->second = true;
        lookup_[noted.first->first] = true;
        if (values.insert(constant.name + "=" + constant.value).second) {
            values_[constant.name].push_back(
                NamePlace{constant.value, facts.file, constant.name_line});
        }
    }
}

// Never false for a declared name.
bool UseIndex::may_be_declared(std::string_view name) const {
    if (name.size() > 1) {
        const uint32_t pair = byte_pair(name[0], name[1]);
        if ((pairs_[pair / 64] >> pair % 64 & 1) == 0) return false;
    }
    const auto places = sieve_places(name, sieve_.size() * 64);
    return (sieve_[places.first / 64] >> places.first % 64 & 1) != 0 &&
           (sieve_[places.second / 64] >> places.second % 64 & 1) != 0;
}

std::vector<FoundUse> UseIndex::find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                          size_t file) const {
    std::vector<FoundUse> uses;
    if (lookup_.empty()) return uses;
    std::unordered_set<std::string_view> found[3];  // the names found, for each kind
    size_t next = 0;  // the next declaration whose name is still ahead
    CodeWalk walk(text);
    for (CodeToken token; walk.next_word(token);) {
        while (next < defs.size() && defs[next].name().data() < token.text.data()) ++next;
        UseKind kind = USE_CODE;
        switch (token.kind) {
            case CODE_WORD:
                if (next < defs.size() && defs[next].name().data() == token.text.data()) continue;
                break;
            case CODE_HASH_NAME: kind = USE_HASH; break;
            case CODE_LITERAL_WORD: kind = USE_LITERAL; break;
            default: continue;
        }
        const std::string_view name = token.name;
        if (!may_be_declared(name)) continue;
        const auto declared = lookup_.find(name);
        // A private constant is named in code by its own file alone.
        if (declared == lookup_.end() || (kind == USE_CODE && !declared->second)) continue;
        if (!found[kind].insert(name).second) continue;
        uses.push_back(FoundUse{
            NamePlace{std::string(token.text), file, walk.line_of(token.text.data()), kind},
            static_cast<size_t>(name.data() - token.text.data())});
    }
    return uses;
}

void UseIndex::add_uses(std::vector<FoundUse> uses) {
    for (FoundUse& found : uses) {
        std::string name(found.name());
        NamePlace& use = found.place;
        if (use.kind != USE_CODE) {
            auto& mentions = use.kind == USE_HASH ? hashes_ : literals_;
            const auto noted = mentions.emplace(std::move(name), use);
            if (!noted.second && use.file < noted.first->second.file) noted.first->second = use;
            continue;
        }
        std::vector<NamePlace>& first = uses_[name];
        // One use for each file, the files in path order, two at most.
        const auto at = std::find_if(first.begin(), first.end(),
                                     [&](const NamePlace& p) { return p.file >= use.file; });
        if (at != first.end() && at->file == use.file) continue;
        first.insert(at, std::move(use));
        if (first.size() > 2) first.pop_back();
    }
}

const NamePlace* UseIndex::use_outside(const std::string& name, size_t file) const {
    const auto found = uses_.find(name);
    if (found == uses_.end()) return nullptr;
    for (const NamePlace& use : found->second) {
        if (use.file != file) return &use;
    }
    return nullptr;
}

const NamePlace* UseIndex::first_mention(UseKind kind, const std::string& name) const {
    const auto& mentions = kind == USE_HASH ? hashes_ : literals_;
    const auto found = mentions.find(name);
    return found == mentions.end() ? nullptr : &found->second;
}

const NamePlace* UseIndex::other_value(const std::string& name, size_t file,
                                       const std::string& value) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return nullptr;
    for (const NamePlace& declaration : found->second) {
        if (declaration.file != file && declaration.token != value) return &declaration;
    }
    return nullptr;
}

namespace {

// Each rule below tells whether the name of `constants[first]`, its first record, is
// needed for its reason; if so it fills in `need` (set to the first record and
// NEED_USED_ELSEWHERE before) and returns true. A rule that concerns one record holds
// when it holds for any record of the name.

// Another file uses it, and a record of it is not private.
bool used_elsewhere(const FileFacts& facts, size_t first, const UseIndex& uses,
                    KeptConstant& need) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first; i < constants.size(); ++i) {
        if (constants[i].name != need.name || constants[i].is_private) continue;
        const NamePlace* use = uses.use_outside(need.name, facts.file);
        if (use == nullptr) return false;
        need.line = constants[i].name_line;
        need.place = *use;
        return true;
    }
    return false;
}

// The rules that tell by one place the file or the run holds for the name.
bool found_at(const NamePlace* place, NeedReason reason, KeptConstant& need) {
    if (place == nullptr) return false;
    need.reason = reason;
    need.place = *place;
    return true;
}

const NamePlace* place_in(const std::unordered_map<std::string, NamePlace>& places,
                          const std::string& name) {
    const auto found = places.find(name);
    return found == places.end() ? nullptr : &found->second;
}

// Its own file declares it again with another value.
bool declared_with_other_value(const FileFacts& facts, size_t first, KeptConstant& need) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first + 1; i < constants.size(); ++i) {
        if (constants[i].name != need.name || constants[i].value == constants[first].value) {
            continue;
        }
        need.reason = NEED_DIFFERENT_VALUES;
        need.place = NamePlace{constants[i].value, facts.file, constants[i].name_line};
        return true;
    }
    return false;
}

// The first record of the name, from `first` on, for which `place_of` gives a place
// whose token is not empty.
template <class PlaceOf>
bool record_rule(const FileFacts& facts, size_t first, NeedReason reason, PlaceOf place_of,
                 KeptConstant& need) {
    const std::vector<FileConstant>& constants = facts.constants;
    for (size_t i = first; i < constants.size(); ++i) {
        if (constants[i].name != need.name) continue;
        const NamePlace place = place_of(constants[i]);
        if (place.token.empty()) continue;
        need.line = constants[i].name_line;
        need.reason = reason;
        need.place = place;
        return true;
    }
    return false;
}

// A declaration that does not stand on one line: the rewrite takes out only the line
// of its ";". The place is the line of its first word, or of its ";", that is not the
// line of its name.
NamePlace off_line(const FileConstant& constant) {
    if (constant.first_word.line != constant.name_line) return constant.first_word;
    if (constant.line != constant.name_line) {
        return NamePlace{";", constant.first_word.file, constant.line};
    }
    return NamePlace{};
}

// Its file uses the name outside its declarations while another file declares it, not
// private, with another value: a use may mean that one, inherited, and the rewrite
// would give it this file's value.
bool shadowed(const FileFacts& facts, size_t first, const UseIndex& uses, KeptConstant& need) {
    if (facts.used.count(need.name) == 0) return false;
    return record_rule(
        facts, first, NEED_SHADOWED,
        [&](const FileConstant& constant) {
            const NamePlace* other = uses.other_value(constant.name, facts.file, constant.value);
            return other != nullptr ? *other : NamePlace{};
        },
        need);
}

// Whether the name of `constants[first]`, its first record, is needed, and why.
bool need_of(const FileFacts& facts, size_t first, const UseIndex* uses, World world,
             KeptConstant& need) {
    const FileConstant& constant = facts.constants[first];
    const std::string& name = constant.name;
    need = KeptConstant{name, constant.name_line, NEED_USED_ELSEWHERE, NamePlace{}};
    if (uses != nullptr && used_elsewhere(facts, first, *uses, need)) return true;
    if (found_at(place_in(facts.qualified, name), NEED_QUALIFIED_USE, need)) return true;
    if (declared_with_other_value(facts, first, need)) return true;
    if (world == OPEN_WORLD &&
        record_rule(
            facts, first, NEED_PUBLIC, [](const FileConstant& c) { return c.visibility; }, need)) {
        return true;
    }
    if (uses != nullptr &&
        found_at(uses->first_mention(USE_HASH, name), NEED_HASH_REFERENCE, need)) {
        return true;
    }
    if (record_rule(
            facts, first, NEED_ANNOTATED, [](const FileConstant& c) { return c.annotation; },
            need)) {
        return true;
    }
    if (uses != nullptr &&
        found_at(uses->first_mention(USE_LITERAL, name), NEED_IN_LITERAL, need)) {
        return true;
    }
    if (found_at(place_in(facts.declared, name), NEED_NAME_DECLARED, need)) return true;
    if (record_rule(facts, first, NEED_SPANS_LINES, off_line, need)) return true;
    if (uses != nullptr && shadowed(facts, first, *uses, need)) return true;
    return found_at(place_in(facts.spaced, name), NEED_SPACED_QUALIFIER, need);
}

}  // namespace

std::vector<KeptConstant> needed_constants(const FileFacts& facts, const UseIndex* uses,
                                           World world) {
    std::vector<KeptConstant> needed;
    std::unordered_set<std::string_view> seen;
    for (size_t i = 0; i < facts.constants.size(); ++i) {
        if (!seen.insert(facts.constants[i].name).second) continue;
        KeptConstant need;
        if (need_of(facts, i, uses, world, need)) needed.push_back(std::move(need));
    }
    return needed;
}

std::vector<bool> records_kept(const FileFacts& facts, std::vector<KeptConstant>& needed) {
    const std::vector<FileConstant>& constants = facts.constants;
    std::unordered_set<std::string> names;
    for (const KeptConstant& need : needed) names.insert(need.name);
    std::vector<bool> kept(constants.size(), false);
    for (bool grown = true; grown;) {
        grown = false;
        // The first kept record on each line, whose name a line's other records cite.
        std::unordered_map<int64_t, const FileConstant*> lines;
        for (size_t i = 0; i < constants.size(); ++i) {
            if (names.count(constants[i].name) != 0) kept[i] = true;
            if (kept[i]) lines.emplace(constants[i].line, &constants[i]);
        }
        for (size_t i = 0; i < constants.size(); ++i) {
            const auto on_line = lines.find(constants[i].line);
            if (kept[i] || on_line == lines.end()) continue;
            kept[i] = grown = true;
            if (names.insert(constants[i].name).second) {
                const FileConstant& by = *on_line->second;
                needed.push_back(KeptConstant{constants[i].name, constants[i].name_line,
                                              NEED_SAME_LINE,
                                              NamePlace{by.name, facts.file, by.line}});
            }
        }
    }
    return kept;
}

}  // namespace tovrin
