#include "inliner/name_contexts.h"

#include "inliner/token_words.h"
#include "scanner/byte_class.h"

namespace tovrin {

namespace {

bool is_mark(const CodeToken& token, char c) {
    return token.kind == CODE_MARK && token.text[0] == c;
}

bool is_arrow(const CodeToken& token) {
    return is_mark(token, '-') && token.text.data()[1] == '>';
}

// The words the structure turns on. Most words are none of them, which their first
// byte tells before any comparison.
enum StructureWord {
    WORD_OTHER,
    WORD_CLASS,
    WORD_INTERFACE,
    WORD_RECORD,
    WORD_NEW,
    WORD_CASE,
    WORD_SWITCH,
    WORD_ENUM,
    WORD_SUPERTYPE
};

StructureWord structure_word(std::string_view w) {
    switch (w[0]) {
        case 'c': return w == "class" ? WORD_CLASS : w == "case" ? WORD_CASE : WORD_OTHER;
        case 'i':
            return w == "interface"    ? WORD_INTERFACE
                   : w == "implements" ? WORD_SUPERTYPE
                                       : WORD_OTHER;
        case 'e': return w == "enum" ? WORD_ENUM : w == "extends" ? WORD_SUPERTYPE : WORD_OTHER;
        case 'r': return w == "record" ? WORD_RECORD : WORD_OTHER;
        case 's': return w == "switch" ? WORD_SWITCH : WORD_OTHER;
        case 'n': return w == "new" ? WORD_NEW : WORD_OTHER;
        default: return WORD_OTHER;
    }
}

}  // namespace

// What tells each brace: after a type's header ("class", "interface", "enum",
// "record NAME", up to its "{"), after the arguments of a "new" ("new T(...) {", an
// anonymous class), and in an enum's constant list ("K {", "K(1) {"), a brace opens a
// type's body; any other opens a block. The constant list of an enum body is its start,
// the names each after "{" or "," (and the annotations before it), outside
// parentheses, up to its ";" or "}".
bool StructureTrack::step(const CodeToken& token, const CodeToken* before) {
    const std::string_view created = created_;
    created_ = std::string_view();
    last_line_ = token.line;
    if (token.kind == CODE_WORD) return word(token, before);
    record_word_ = false;
    if (token.kind != CODE_MARK) return false;
    switch (token.text[0]) {
        case '(': open_parenthesis(); break;
        case ')': close_parenthesis(); break;
        case '{': open_brace(created, token.line); break;
        case '}': close_brace(token.line); break;
        case ';':
            type_ahead_ = new_ahead_ = name_next_ = supertype_next_ = in_supertypes_ = false;
            if (in_enum_list() && enum_parens_ == 0) enum_body_ = -1;
            break;
        case '[': new_ahead_ = false; break;  // "new int[": an array, whose braces hold values
        case ',':
            enum_name_next_ = enum_name_next_ || (in_enum_list() && enum_parens_ == 0);
            // "implements A, B": B is a supertype too, but not "<K, V>"'s V.
            supertype_next_ = supertype_next_ || (in_supertypes_ && header_angles_ == 0);
            break;
        case '<':
        case '>': angle(token); break;
        case ':': in_case_ = false; break;
        case '-': in_case_ = in_case_ && token.text.data()[1] != '>'; break;
        default: break;
    }
    return false;
}

// A word: one the structure turns on, or a name, which may be an enum constant's.
bool StructureTrack::word(const CodeToken& token, const CodeToken* before) {
    const StructureWord word = structure_word(token.text);
    if (record_word_ && word == WORD_OTHER) {  // "record NAME": a record's header
        header(TYPE_RECORD, 0);
        name_next_ = false;
        header_name_ = token.text;
    }
    record_word_ = word == WORD_RECORD;
    switch (word) {
        case WORD_CLASS: header(TYPE_CLASS, 0); return false;
        case WORD_INTERFACE: header(TYPE_INTERFACE, token.line); return false;
        case WORD_ENUM:
            header(TYPE_ENUM, 0);
            enum_ahead_ = true;
            return false;
        case WORD_NEW:
            new_ahead_ = true;
            new_type_ = std::string_view();
            return false;
        case WORD_CASE: in_case_ = true; return false;
        case WORD_SWITCH: switch_parens_ = static_cast<int>(creation_parens_.size()); return false;
        case WORD_SUPERTYPE:
            // Not the bound of a type parameter ("<T extends Number>").
            if (type_ahead_ && header_angles_ == 0) supertype_next_ = in_supertypes_ = true;
            return false;
        case WORD_RECORD: return false;
        case WORD_OTHER: break;
    }
    if (type_ahead_) {
        header_word(token, before);
    } else if (new_ahead_ && new_type_.empty()) {
        new_type_ = token.text;
    }
    if (!enum_name_next_ || !in_enum_list() || enum_parens_ != 0) return false;
    if (before != nullptr && is_mark(*before, '@')) return false;  // an annotation's name
    enum_name_next_ = false;
    return true;
}

// A word of a type's header: its name, a supertype, or what ends the list of those
// ("permits"). An annotation's name is none of them; in "Outer<T>.Inner" the part after
// the arguments is kept as a supertype of its own, a name no type has, which the model
// knows nothing of.
void StructureTrack::header_word(const CodeToken& token, const CodeToken* before) {
    if (name_next_) {
        name_next_ = false;
        header_name_ = token.text;
    } else if (token.text == "permits") {
        supertype_next_ = in_supertypes_ = false;
    } else if (before != nullptr && is_mark(*before, '@')) {
        return;
    } else if (header_angles_ == 0 &&
               (supertype_next_ || (in_supertypes_ && token.text[0] == '.'))) {
        supertype_next_ = false;
        supertypes_.push_back(token.text);
    }
}

// A "<" or ">" of a type's header: type parameters or arguments open or close.
void StructureTrack::angle(const CodeToken& token) {
    if (!type_ahead_) return;
    if (token.text[0] == '<') {
        ++header_angles_;
    } else if (header_angles_ > 0) {
        --header_angles_;
    }
}

// A type's header begins: "class", "interface", "enum", "record NAME"; for the first
// three its name comes next.
void StructureTrack::header(TypeKind kind, int64_t interface_line) {
    header_kind_ = kind;
    header_interface_line_ = interface_line;
    type_ahead_ = name_next_ = true;
    supertype_next_ = in_supertypes_ = false;
    header_name_ = std::string_view();
    header_supertypes_ = static_cast<uint32_t>(supertypes_.size());
    header_angles_ = 0;
}

void StructureTrack::open_parenthesis() {
    creation_parens_.push_back(new_ahead_ ? new_type_ : std::string_view());
    new_ahead_ = false;
    if (in_enum_list()) ++enum_parens_;
}

void StructureTrack::close_parenthesis() {
    // The selector of a "switch" closes: its block comes next.
    switch_next_ =
        switch_parens_ != -1 && switch_parens_ + 1 == static_cast<int>(creation_parens_.size());
    if (switch_next_) switch_parens_ = -1;
    if (!creation_parens_.empty()) {
        created_ = creation_parens_.back();
        creation_parens_.pop_back();
    }
    if (in_enum_list()) --enum_parens_;
}

// `created`: the type a "new" creates, whose arguments closed right before the brace.
void StructureTrack::open_brace(std::string_view created, int64_t line) {
    const bool enum_constant = in_enum_list() && enum_parens_ == 0;
    const auto end = static_cast<uint32_t>(supertypes_.size());
    Body body{current_body(),
              type_ahead_ || !created.empty() || enum_constant,
              TYPE_CLASS,
              {},
              end,
              end,
              0,
              line,
              false};
    if (type_ahead_) {
        body.kind = header_kind_;
        body.name = header_name_;
        body.supertypes_from = header_supertypes_;
        body.interface_line = header_interface_line_;
    } else if (!created.empty()) {
        body.kind = TYPE_ANONYMOUS;
        supertypes_.push_back(created);
        body.supertypes_to = end + 1;
    } else if (enum_constant) {
        body.kind = TYPE_ENUM_CONSTANT;
    }
    body.switch_block = switch_next_;
    switch_next_ = false;
    open_.push_back(static_cast<int>(bodies_.size()));
    bodies_.push_back(body);
    type_ahead_ = new_ahead_ = name_next_ = supertype_next_ = in_supertypes_ = false;
    ++braces_;
    if (enum_ahead_) {
        enum_ahead_ = false;
        enum_body_ = braces_;
        enum_parens_ = 0;
        enum_name_next_ = true;
    }
}

void StructureTrack::close_brace(int64_t line) {
    if (open_.empty() && unbalanced_line_ == 0) unbalanced_line_ = line;
    if (!open_.empty()) open_.pop_back();
    if (enum_body_ == braces_) enum_body_ = -1;
    --braces_;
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

// The place names the name as written, which a unicode escape may spell otherwise.
void MeaningTrack::note(const CodeToken& name, std::string_view shape, bool before) {
    const std::string written(name.text);
    const std::string token =
        before ? std::string(shape) + " " + written : written + std::string(shape);
    other_meaning_.emplace(std::string(name.name), NamePlace{token, file_, name.line});
}

void MeaningTrack::name(const CodeToken& token, const CodeToken* before) {
    // Words before a name that make it a type or a label.
    static const WordSet TYPE_OR_LABEL = {"class",  "interface", "enum",  "extends",  "implements",
                                          "throws", "new",       "break", "continue", "instanceof"};
    if (before != nullptr &&
        ((before->kind == CODE_WORD && TYPE_OR_LABEL.has(before->text)) || is_mark(*before, '@'))) {
        note(token, before->text, true);
    }
    has_pending_ = true;
    pending_ = token;
    pending_has_before_ = before != nullptr;
    if (before != nullptr) pending_before_ = *before;
}

void MeaningTrack::step_after(const CodeToken& token, const CodeToken* before, bool in_case) {
    parenthesized_then(token);
    if (is_arrow(token) && before != nullptr && is_mark(*before, ')')) lambda_parameters(*before);
    if (!has_pending_) return;
    has_pending_ = false;
    if (token.kind != CODE_MARK) {
        // "<N extends" bounds a type parameter, whatever stands before the "<".
        if (pending_has_before_ && is_mark(pending_before_, '<') && token.kind == CODE_WORD &&
            (token.text == "extends" || token.text == "super")) {
            note(pending_, " " + std::string(token.text), false);
        }
        return;
    }
    const std::string_view shape = shape_after(token, in_case);
    if (shape == ")") {
        has_parenthesized_ = true;
        parenthesized_ = pending_;
    } else if (!shape.empty()) {
        note(pending_, shape, false);
    }
}

// A name alone in parentheses is a lambda's parameter before "->", and a type cast to
// before an operand: "(N) x", "(N) (x)", "(N) 1"; not before ".".
void MeaningTrack::parenthesized_then(const CodeToken& token) {
    if (!has_parenthesized_) return;
    has_parenthesized_ = false;
    const bool operand = (token.kind == CODE_WORD && token.text[0] != '.') ||
                         token.kind == CODE_NUMBER || is_mark(token, '(');
    if (is_arrow(token) || operand) note(parenthesized_, is_arrow(token) ? ") ->" : ")", false);
}

// What the mark after the pending name tells of it: a method called ("("), a lambda's
// parameter (" ->", but in a case's labels), a variable assigned (" =", "++", " op=")
// or indexed ("["), a label (":" where a statement begins), a type (">" or "," of type
// arguments), or ")" for a name alone in parentheses, which the next token tells;
// empty where it tells nothing.
std::string_view MeaningTrack::shape_after(const CodeToken& token, bool in_case) const {
    const char c = token.text[0];
    const char after = token.text.data()[1];
    const bool has_before = pending_has_before_;
    const CodeToken& before = pending_before_;
    const bool glued = token.text.data() == pending_.text.data() + pending_.text.size();
    // "<" glued to a word opens type arguments or parameters ("List<N>"), not "1 << N".
    const bool opens_angles = has_before && is_mark(before, '<');
    const bool in_angles =
        opens_angles && before.text.data() != text_ && is_ident_char(before.text.data()[-1]);
    const bool statement_start =
        !has_before || is_mark(before, ';') || is_mark(before, '{') || is_mark(before, '}');
    if (c == '(') return "(";
    if (c == '-' && after == '>') return in_case ? "" : " ->";
    if (c == '=') return after != '=' ? " =" : "";
    if ((c == '+' || c == '-') && after == c) return c == '+' ? "++" : "--";
    if (std::string_view("*/%&|^+-").find(c) != std::string_view::npos && after == '=') {
        return " op=";
    }
    if (c == '[') return "[";
    if (c == ':') return statement_start ? ":" : "";
    if (c == ',') return in_angles ? "," : "";
    // "<N>" after blanks: no comparison closes so, glued, before neither ">" nor "=".
    const bool closes_angles = in_angles ||
                               (opens_angles && glued && after != '>' && after != '=') ||
                               (has_before && is_mark(before, ',') && glued);
    if (c == '>') return closes_angles ? ">" : "";
    if (c == ')') return has_before && is_mark(before, '(') ? ")" : "";
    return "";
}

// The parameters of a lambda whose list, untyped, closes at `close` right before its
// "->": "(a, N) ->". A typed list is read as declarations are.
void MeaningTrack::lambda_parameters(const CodeToken& close) {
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
        if (!word.empty() && names_.has(word))
            note(CodeToken{CODE_WORD, word, word, close.line}, ") ->", false);
    }
}

}  // namespace tovrin
