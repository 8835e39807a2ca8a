// The types the cross-file analysis hands between its parts and to its callers: what
// a file's text tells of its constants, where names stand, and why a constant stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/type_model.h"

namespace tovrin {

// Why a constant stays as it stands in its own file.
enum NeedReason {
    NEED_USED_ELSEWHERE,    // not private, and another file names it
    NEED_QUALIFIED_USE,     // its own file names it qualified, which the rewrite leaves alone
    NEED_DIFFERENT_VALUES,  // its own file declares it again with another value
    NEED_SAME_LINE,         // not needed itself: it shares a line with a kept declaration
    NEED_PUBLIC,            // public, protected or an interface's: code outside the run may use it
    NEED_HASH_REFERENCE,    // "#NAME" stands in a file of the run (javadoc's {@value #NAME})
    // Its doc comment, which goes with it, names "#OTHER", a constant's name in the
    // run: taken out, it would let a second run inline the constant it keeps.
    NEED_DOC_REFERENCE,
    // Another doc comment stands before its own, with nothing but comments between:
    // javac takes only the last, and with that gone, the other would document the
    // member after it.
    NEED_DANGLING_DOC,
    NEED_ANNOTATED,  // an annotation stands right before its declaration
    // A field of each object (no "static", directly in a class's body): serialization
    // writes it and reflection sees it, as a JSON mapper or a persistence framework does.
    NEED_INSTANCE_FIELD,
    // Not private, in a class whose objects Java may serialize (through a supertype
    // that is Serializable, or one this run does not hold), which declares no
    // serialVersionUID: the default one is computed from every field but private
    // static ones, and would change.
    NEED_SERIALIZED,
    NEED_IN_LITERAL,     // its name stands inside a literal in a file of the run
    NEED_NAME_DECLARED,  // its own file declares something else by its name
    // Its own file's code names something else by its name where javac would not bind
    // the constant: a method called, a label, a lambda's parameter, a type, an enum
    // constant, a variable assigned or indexed. The rewrite would put the value there.
    NEED_OTHER_MEANING,
    // Its own file uses it by its bare name inside a class nested in the one that
    // declares it, which extends or implements a type this run does not hold (or
    // cannot be sure which it holds), or outside the class that declares it: a member
    // of that supertype may be what the name means there.
    NEED_SUPERTYPE_MAY_HIDE,
    // As above, but the supertype is one of the run whose file names it: a field of
    // that type may be what the name means there. The place is where that file names it.
    NEED_INHERITED_NAME,
    // Its own file's braces do not balance as the analysis reads them: what it tells of
    // the file's structure may not be what javac reads.
    NEED_UNBALANCED,
    NEED_SPANS_LINES,       // its declaration does not stand on one line
    NEED_SHADOWED,          // its file uses the name, which another file declares otherwise
    NEED_SPACED_QUALIFIER,  // its own file qualifies it across blanks ("Limits. MIN")
    // The line its declaration ends on, which the rewrite takes out whole, holds more
    // than blanks, comments that open and close there and other collected declarations:
    // code, or an end of a comment that goes on over other lines.
    NEED_SHARED_LINE,
    // Its name alone is the value of a "final int" declaration of its own file
    // ("final int MAX_FIELD = MILLIS;"), which inlining it would turn into a constant
    // that a second run inlines: kept, so that one run reaches where a second would.
    NEED_WHOLE_VALUE,
    // Not private, needed for no other reason, and a file of the run could not be read
    // whole or changed between its reads: the uses it holds are unknown. Its place is
    // the first such file in path order, with an empty token.
    NEED_UNREAD,
    // A token of its own file's code written with a unicode escape names it, or holds
    // its name as a part of its bytes ("\u004e", "N\u0041"): the rewrite replaces only
    // plain names, and would leave the one or cut into the other.
    NEED_ESCAPED_NAME,
    // A file that names it anywhere, its own or, where a record is not private, another
    // of the run, holds a unicode escape that makes its tokens other than its bytes
    // show ("\u0022", "\u002a/", an escaped keyword): what that file's code names, and
    // where, is not known.
    NEED_ESCAPE_CHANGES_TOKENS,
};

// Whether the run is all the code there is. In an open world a public or protected
// constant may be used by code outside the run, so it stays.
enum World { OPEN_WORLD, CLOSED_WORLD };

// How a file names a constant: in code, as "#NAME" (in code or a comment), inside a
// string, character or text-block literal, or in code as the bare name of a constant
// the file declares itself (USE_OWN_CODE), which the file's rewrite replaces when it
// inlines that constant. Besides, where its code names it bare, a declaration too
// (USE_NAMED): a field of a type the file declares may be named so; and anywhere in a
// file a unicode escape of which changes its tokens (USE_CHANGED_TOKENS), the place
// being that escape.
enum UseKind { USE_CODE, USE_HASH, USE_LITERAL, USE_OWN_CODE, USE_NAMED, USE_CHANGED_TOKENS };

// A token that names a constant: the token as it stands, the file it is in (its index
// in the run's path order) and its line.
struct NamePlace {
    std::string token;
    size_t file = 0;
    int64_t line = 0;
    UseKind kind = USE_CODE;
};

// A use find_uses() found: its place, and where in its token the name it uses begins
// (after the token's last "."); or, for a token written with a unicode escape and a
// USE_CHANGED_TOKENS, the name it uses, decoded.
struct FoundUse {
    NamePlace place;
    size_t name_at = 0;
    std::string decoded;

    std::string_view name() const {
        return decoded.empty() ? std::string_view(place.token).substr(name_at)
                               : std::string_view(decoded);
    }
};

// A record of a file's constant table, as the analysis needs it.
struct FileConstant {
    std::string name;
    std::string value;
    int64_t line = 0;         // the line of the declaration's ";"
    int64_t name_line = 0;    // the line of its name
    bool is_private = false;  // "private" stands in the modifiers before the name
    // "public" or "protected" there, or "interface" for a member of an interface's
    // body, public without the word; the token is empty for none of these.
    NamePlace visibility;
    NamePlace annotation;  // "@Name" right before the declaration (token empty if none)
    NamePlace first_word;  // the declaration's first word, where it begins
    // The first "#NAME" in its doc comment, or in the comments between that and the
    // declaration, which go with it: the name as token, and the line of the comment
    // (token empty if none).
    NamePlace doc_reference;
    // A doc comment before its own doc comment, with only comments between: "/**" as
    // token, and its line (token empty if none).
    NamePlace dangling_doc;
    // Its name, where it is an instance field (token empty if not).
    NamePlace instance_field;
    // The first thing on the line of its ";" besides blanks, comments that open and
    // close on that line and the collected declarations there: a code token, a
    // literal's opening quotes, or "/*" or "*/" for an end of a comment that goes on
    // over other lines (token empty if none).
    NamePlace shared_line;
    // The modifier words before the name, in the order written, one space between
    // (the type word not among them).
    std::string modifiers;
    // The type whose body holds the declaration directly: its index among the file's
    // types (-1 where it stands in no type's body).
    int owner = -1;
};

// A bare use of a constant's name inside a type that stands between it and the
// declaration it would take: a member that type inherits may take the name first. The
// type's index among its file's types, and the line of the use.
struct InheritedCheck {
    int type = -1;
    int64_t line = 0;
};

// What one file's own text tells about its constants.
struct FileFacts {
    size_t file = 0;                      // the file's index in the run's path order
    std::vector<FileConstant> constants;  // in table order
    // For each name of the table, the first token of the file's code with two or more
    // parts whose last part is that name.
    std::unordered_map<std::string, NamePlace> qualified;
    // For each name of the table, its first place in the file's code, other than its
    // collected declarations: where it stands alone (`used`), where it stands as the
    // name of another declaration (`declared`: after a type, before "=", ";", ",",
    // ")", "(" or ":"), and where it stands after a word that ends in a dot
    // (`spaced`: "Limits. MIN", which the rewrite would change).
    std::unordered_map<std::string, NamePlace> used;
    std::unordered_map<std::string, NamePlace> declared;
    // For each name of the table, its first place in the file's code where it cannot
    // mean the constant (NEED_OTHER_MEANING): the name and what tells it, as token
    // ("N(", "N:", "N ->", "enum constant N").
    std::unordered_map<std::string, NamePlace> other_meaning;
    // For each name of the table, its first place as a label of a switch whose labels
    // are all names of the table: "case N" as token. Such a switch may be over an
    // enum, whose constant the label then names.
    std::unordered_map<std::string, NamePlace> case_labels;
    // For each name of the table, its first bare use outside every type that declares
    // it (NEED_SUPERTYPE_MAY_HIDE): "outside its class" as token.
    std::unordered_map<std::string, NamePlace> may_be_hidden;
    // For each name of the table, the types with supertypes between its bare uses and
    // the declarations they would take, each once, with the line of its first such use.
    std::unordered_map<std::string, std::vector<InheritedCheck>> inherited_checks;
    // The file's types, which the run's model of types takes.
    FileTypes types;
    // Where its braces do not balance as the walk reads them: "}" and the line of the
    // first that closes none, or of its last token (token empty where they balance).
    NamePlace unbalanced;
    std::unordered_map<std::string, NamePlace> spaced;
    // For each name of the table, the first declaration of a "final int" whose value
    // is that name alone, which is not collected: its name as token.
    std::unordered_map<std::string, NamePlace> whole_value;
    // For each name of the table, the first token of the file's code written with a
    // unicode escape that names it alone, decoded, or holds it as a run of plain name
    // bytes ("N\u0041" holds "N"): the token as written (NEED_ESCAPED_NAME).
    std::unordered_map<std::string, NamePlace> escaped;
    // The file's first unicode escape that changes its tokens, as written (token empty
    // if none): javac's comments, literals or tokens are not those the walk sees.
    NamePlace changed_tokens;
    // For each name of a local constant of the table, the first word inside one of the
    // file's literals whose last part is that name, as written: the rewrite replaces
    // names there too.
    std::unordered_map<std::string, NamePlace> in_literal;
};

// One constant a file keeps: the line of the name of its first record concerned, why,
// and the place that makes it so (for NEED_DIFFERENT_VALUES and NEED_SHADOWED the other
// declaration, its value as token; for NEED_SAME_LINE the kept declaration on the
// line, its name as token; for NEED_PUBLIC the modifier; for NEED_SPANS_LINES the
// declaration's first word or its ";", on a line other than the name's; for
// NEED_SHARED_LINE the first other thing on its line; for NEED_WHOLE_VALUE the name of
// the declaration it is the value of; for NEED_UNREAD the file that could not be read,
// with an empty token and line 0).
struct KeptConstant {
    std::string name;
    int64_t line = 0;
    NeedReason reason = NEED_USED_ELSEWHERE;
    NamePlace place;
};

}  // namespace tovrin
