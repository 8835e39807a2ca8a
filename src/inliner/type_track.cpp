#include "inliner/type_track.h"

#include <algorithm>
#include <utility>

#include "inliner/unicode_escape.h"

namespace tovrin {

// Most tokens are no word that begins in a capital or with an "s", and stand in some
// type's braces: the first byte and the braces tell them apart first.
void TypeTrack::step(const CodeToken& token, const CodeToken* before,
                     const StructureTrack& structure, bool enum_constant) {
    if (enum_constant) read_.enum_constants.emplace_back(token.name);
    if (token.kind == CODE_WORD && before != nullptr) {
        const char first = token.name[0];
        if (first >= 'A' && first <= 'Z') {
            variable(token, *before);
        } else if (first == 's' && token.name == "serialVersionUID" && is_bare(token) &&
                   before->kind == CODE_WORD && before->text == "long" &&
                   structure.in_type_body()) {
            serial_bodies_.push_back(structure.current_body());
        }
    }
    if (structure.current_body() == -1) clause(token);
}

// A variable named as types are, a capital and then a small letter somewhere: it takes
// the place of a type of the name where it stands.
void TypeTrack::variable(const CodeToken& token, const CodeToken& before) {
    if (ends_type(before, text_) && is_bare(token) && is_type_like(token.name)) {
        read_.variables.emplace_back(token.name);
    }
}

// "package a.b;" and "import a.b.C;", "import a.b.*;" stand outside every brace; the
// words and dots of the name are put together whatever blanks stand between. A static
// import names members, and a member type among them.
void TypeTrack::clause(const CodeToken& token) {
    if (clause_ == NO_CLAUSE) {
        if (token.kind != CODE_WORD) return;
        if (token.text == "package") clause_ = PACKAGE;
        if (token.text == "import") clause_ = IMPORT;
        name_.clear();
        return;
    }
    if (token.kind == CODE_WORD && token.text == "static" && clause_ == IMPORT && name_.empty()) {
        clause_ = STATIC_IMPORT;
    } else if (token.kind == CODE_WORD || (token.kind == CODE_MARK && token.text[0] == '.') ||
               (token.kind == CODE_MARK && token.text[0] == '*')) {
        name_ += token.text;
    } else if (token.kind == CODE_MARK && token.text[0] == ';') {
        if (clause_ == PACKAGE) read_.package = name_;
        const bool all = name_.size() > 2 && name_.compare(name_.size() - 2, 2, ".*") == 0;
        std::string imported = all ? name_.substr(0, name_.size() - 2) : name_;
        if (clause_ == IMPORT) {
            (all ? read_.on_demand : read_.single_imports).push_back(std::move(imported));
        } else if (clause_ == STATIC_IMPORT) {
            (all ? read_.static_on_demand : read_.static_single).push_back(std::move(imported));
        }
        clause_ = NO_CLAUSE;
    }
}

FileTypes TypeTrack::finish(const StructureTrack& structure, std::vector<int>& body_types) {
    FileTypes types = std::move(read_);
    for (auto* names : {&types.variables, &types.enum_constants}) {
        std::sort(names->begin(), names->end());
        names->erase(std::unique(names->begin(), names->end()), names->end());
    }
    const std::vector<StructureTrack::Body>& bodies = structure.bodies();
    body_types.assign(bodies.size(), -1);
    for (size_t i = 0; i < bodies.size(); ++i) {
        const StructureTrack::Body& body = bodies[i];
        if (!body.type) continue;
        DeclaredType type;
        type.name = std::string(body.name);
        type.kind = body.kind;
        type.line = body.line;
        // The nearest type whose braces hold it; a member when they hold it directly.
        int at = body.parent;
        while (at != -1 && body_types[static_cast<size_t>(at)] == -1) {
            at = bodies[static_cast<size_t>(at)].parent;
        }
        type.enclosing = at == -1 ? -1 : body_types[static_cast<size_t>(at)];
        type.member = at != -1 && at == body.parent;
        for (const std::string_view written : structure.supertypes(body)) {
            type.supertypes.emplace_back(written);
        }
        type.declares_serial_uid = std::find(serial_bodies_.begin(), serial_bodies_.end(),
                                             static_cast<int>(i)) != serial_bodies_.end();
        body_types[i] = static_cast<int>(types.types.size());
        types.types.push_back(std::move(type));
    }
    // The model holds every file's types for the whole run: no room to spare.
    types.types.shrink_to_fit();
    for (auto* names : {&types.single_imports, &types.on_demand, &types.static_single,
                        &types.static_on_demand, &types.enum_constants, &types.variables}) {
        names->shrink_to_fit();
    }
    return types;
}

FileTypes read_types(const char* text, UseSearch* search) {
    CodeWalk walk(text);
    StructureTrack structure;
    TypeTrack track(text);
    CodeToken before;
    bool has_before = false;
    // The pieces of a walk are the tokens of code, in turn with the comments and
    // literals, which only a search looks into.
    for (CodeToken token; walk.next_piece(token);) {
        if (search != nullptr) search->take(token);
        if (token.kind == CODE_COMMENT || token.kind == CODE_LITERAL) continue;
        const bool enum_constant = structure.step(token, has_before ? &before : nullptr);
        track.step(token, has_before ? &before : nullptr, structure, enum_constant);
        before = token;
        has_before = true;
    }
    std::vector<int> body_types;
    FileTypes types = track.finish(structure, body_types);
    std::optional<TokenChangingEscape> escape =
        first_token_changing_escape(text, walk.first_code_escape());
    types.followed = structure.balanced() && !escape.has_value();
    if (search != nullptr) search->finish(std::move(escape));
    return types;
}

}  // namespace tovrin
