// Where a name stands in a file's code, as far as the tokens around it tell: in a
// type's body or a block, in an enum's constant list, in a case's labels; and where a
// bare name cannot be an expression's variable (a method called, a label, a lambda's
// parameter, a type, an enum constant, a variable assigned or indexed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inliner/code_walk.h"
#include "inliner/cross_file_types.h"
#include "inliner/word_set.h"
#include "model/type_model.h"

namespace tovrin {

// Whether a name after `before` stands where a declaration's name does: after a type,
// which ends in a primitive type word, another word that is no keyword, "]" or a ">"
// that closes type arguments; `text` is the text the tokens are views of.
bool ends_type(const CodeToken& before, const char* text);

// Follows the braces through a text's code tokens: whether each opens a type's body (a
// class's, an interface's, an anonymous class's, an enum constant's) or a block; each
// enum body's constant list; and the labels of each "case".
class StructureTrack {
public:
    // A pair of braces of the text: the one it stands in (-1 for none), whether it is a
    // type's body, and for a type's body its kind, name and the types it extends or
    // implements, as written (supertypes()); for "new T() {" no name and T; for an
    // interface's body, the line of its word "interface" (0 for any other); the line
    // of its "{".
    struct Body {
        int parent;
        bool type;
        TypeKind kind;
        std::string_view name;
        uint32_t supertypes_from;
        uint32_t supertypes_to;
        int64_t interface_line;
        int64_t line;
        bool switch_block;  // the block of a "switch", whose labels stand in it directly
    };

    // Takes the next code token, `before` the one before it (nullptr at the first);
    // true when the token names an enum constant in its enum's constant list.
    bool step(const CodeToken& token, const CodeToken* before);

    // Whether the last token stands directly in a type's body, not in a block.
    bool in_type_body() const {
        return !open_.empty() && bodies_[static_cast<size_t>(open_.back())].type;
    }
    // The line of the word "interface" whose body the last token stands in directly, or
    // 0 where it stands in no interface's body: a member there is public without the word.
    int64_t interface_body_line() const {
        return open_.empty() ? 0 : bodies_[static_cast<size_t>(open_.back())].interface_line;
    }
    // The braces the last token stands in directly (an index of bodies()), or -1.
    int current_body() const { return open_.empty() ? -1 : open_.back(); }
    // Every pair of braces opened so far, in the order they opened.
    const std::vector<Body>& bodies() const { return bodies_; }
    // The supertypes a body's type names, in the order written.
    std::vector<std::string_view> supertypes(const Body& body) const {
        return std::vector<std::string_view>(supertypes_.begin() + body.supertypes_from,
                                             supertypes_.begin() + body.supertypes_to);
    }
    // Whether the last token stands between "case" and the ":" or "->" after its labels.
    bool in_case() const { return in_case_; }
    // Whether every brace taken so far closed one that was open, and none is open; and
    // the line of the first that closed none, or of the last token taken (0 for none).
    bool balanced() const { return unbalanced_line_ == 0 && open_.empty(); }
    int64_t unbalanced_line() const {
        return unbalanced_line_ != 0 ? unbalanced_line_ : last_line_;
    }

private:
    bool word(const CodeToken& token, const CodeToken* before);
    void open_parenthesis();
    void close_parenthesis();
    void header(TypeKind kind, int64_t interface_line);
    void header_word(const CodeToken& token, const CodeToken* before);
    void angle(const CodeToken& token);
    void open_brace(std::string_view created, int64_t line);
    void close_brace(int64_t line);
    // Whether the last token stands directly in an enum body's constant list.
    bool in_enum_list() const { return enum_body_ > 0 && enum_body_ == braces_; }

    // The braces opened so far, those still open (indexes of bodies_), and for each
    // parenthesis open the type a "new" creates with the arguments it holds (empty
    // where it holds none).
    std::vector<Body> bodies_;
    std::vector<int> open_;
    std::vector<std::string_view> creation_parens_;
    // The supertypes of every type's header read, in order.
    std::vector<std::string_view> supertypes_;
    // Of a type's header being read: its kind, name, where its supertypes begin, and
    // the type arguments or parameters open in it; of a "new", the type it creates;
    // and of arguments of a "new" that just closed, that type.
    TypeKind header_kind_ = TYPE_CLASS;
    std::string_view header_name_;
    uint32_t header_supertypes_ = 0;
    int header_angles_ = 0;
    std::string_view new_type_;
    std::string_view created_;
    int64_t header_interface_line_ = 0;
    int braces_ = 0;
    // The enum body whose constant list is being read (its brace depth, or -1), and the
    // parentheses open in that list.
    int enum_body_ = -1;
    int enum_parens_ = 0;
    // What tells the next brace: a type's header read ("class", "record NAME"), a
    // "new" whose parentheses are not yet open, such parentheses just closed.
    bool type_ahead_ = false;
    bool record_word_ = false;
    bool new_ahead_ = false;
    bool name_next_ = false;       // the header's name comes next
    bool supertype_next_ = false;  // "extends", "implements" or "," read in their list
    bool in_supertypes_ = false;   // in the header's list of supertypes
    bool enum_ahead_ = false;      // "enum" read, its body not yet open
    bool enum_name_next_ = false;  // a constant's name may come next in the list
    bool in_case_ = false;
    // The parentheses open before the selector of a "switch" just read (-1 for none),
    // and whether that selector just closed.
    int switch_parens_ = -1;
    bool switch_next_ = false;
    int64_t unbalanced_line_ = 0;
    int64_t last_line_ = 0;
};

// Notes, for each name of `names`, the first place in a text's code where it stands
// alone and cannot mean a variable: `other_meaning`, a place whose token is the name
// and what tells it ("N(", "N:", "N ->", "class N", "enum constant N").
class MeaningTrack {
public:
    MeaningTrack(const char* text, const WordSet& names, size_t file,
                 std::unordered_map<std::string, NamePlace>& other_meaning)
        : text_(text), names_(names), file_(file), other_meaning_(other_meaning) {}

    // Takes the next code token, `before` the one before it (nullptr at the first), and
    // whether that token stands in a case's labels.
    void step(const CodeToken& token, const CodeToken* before, bool in_case) {
        // Most tokens follow no name of the table and begin no "->".
        if (has_pending_ || has_parenthesized_ ||
            (token.kind == CODE_MARK && token.text[0] == '-')) {
            step_after(token, before, in_case);
        }
    }
    // Takes a bare name of `names`, the token just given to step().
    void name(const CodeToken& token, const CodeToken* before);
    // Notes that `name` cannot mean the constant, as `shape` tells, standing before
    // the name (`before`) or after it.
    void note(const CodeToken& name, std::string_view shape, bool before);

private:
    void step_after(const CodeToken& token, const CodeToken* before, bool in_case);
    void parenthesized_then(const CodeToken& token);
    std::string_view shape_after(const CodeToken& token, bool in_case) const;
    void lambda_parameters(const CodeToken& close);

    const char* text_;
    const WordSet& names_;
    size_t file_;
    std::unordered_map<std::string, NamePlace>& other_meaning_;
    // The bare name whose meaning the next token tells, and the token before it; a name
    // alone in parentheses, whose meaning the token after them tells.
    CodeToken pending_;
    CodeToken pending_before_;
    CodeToken parenthesized_;
    bool has_pending_ = false;
    bool pending_has_before_ = false;
    bool has_parenthesized_ = false;
};

}  // namespace tovrin
