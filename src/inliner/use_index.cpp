#include "inliner/use_index.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "inliner/code_walk.h"
#include "inliner/name_hash.h"
#include "inliner/unicode_escape.h"

namespace tovrin {

namespace {

// The two places of a name in a sieve of `bits` bits, a power of two.
std::pair<size_t, size_t> sieve_places(std::string_view name, size_t bits) {
    const uint64_t hash = fnv1a(name);
    return {static_cast<size_t>(hash) & (bits - 1), static_cast<size_t>(hash >> 32) & (bits - 1)};
}

// The kind of use a word of the walk makes: in code, "#NAME" or inside a literal.
bool kind_of(const CodeToken& token, UseKind& kind) {
    switch (token.kind) {
        case CODE_WORD: kind = USE_CODE; return true;
        case CODE_HASH_NAME: kind = USE_HASH; return true;
        case CODE_LITERAL_WORD: kind = USE_LITERAL; return true;
        default: return false;
    }
}

// The use of the name of `token` at `place`: where the name begins in its token, or
// for a word written with a unicode escape, the name decoded.
FoundUse found_use(const CodeToken& token, NamePlace place) {
    if (token.escaped) return FoundUse{std::move(place), 0, std::string(token.name)};
    const auto name_at = static_cast<size_t>(token.name.data() - token.text.data());
    return FoundUse{std::move(place), name_at, std::string()};
}

// Notes the first word written with a unicode escape that decodes to a keyword.
void note_escaped_keyword(const CodeToken& token, CodeWalk& walk,
                          std::optional<TokenChangingEscape>& keyword) {
    if (keyword || !is_bare(token) || !changes_structure(token.name)) return;
    keyword = TokenChangingEscape{std::string(token.text), walk.line_of(token.text.data())};
}

}  // namespace

void UseIndex::add_declared(const FileFacts& facts) {
    std::unordered_set<std::string> values;  // "NAME=VALUE" already noted for this file
    for (const FileConstant& constant : facts.constants) {
        const auto noted = declared_.emplace(constant.name, false);
        if (noted.second) {
            lookup_.emplace(noted.first->first, false);
            openings_.add(constant.name);
            const auto places = sieve_places(constant.name, sieve_.size() * 64);
            sieve_[places.first / 64] |= uint64_t{1} << places.first % 64;
            sieve_[places.second / 64] |= uint64_t{1} << places.second % 64;
        }
        // A private constant, or a local one, is named by its own file alone.
        if (constant.is_private || constant.owner < 0) continue;
        noted.first->second = true;
        lookup_[noted.first->first] = true;
        if (values
                .insert(constant.name + "=" + constant.value + "@" + std::to_string(constant.owner))
                .second) {
            values_[constant.name].push_back(
                {NamePlace{constant.value, facts.file, constant.name_line}, constant.owner});
        }
    }
}

// Never false for a declared name; its opening is asked first.
bool UseIndex::may_be_declared(std::string_view name) const {
    const auto places = sieve_places(name, sieve_.size() * 64);
    return (sieve_[places.first / 64] >> places.first % 64 & 1) != 0 &&
           (sieve_[places.second / 64] >> places.second % 64 & 1) != 0;
}

namespace {

// What the search of one text has found so far: the names of each kind, the tokens
// of the uses in code, and the names of the text's own declarations.
struct Search {
    std::unordered_set<std::string_view> found[6];
    std::unordered_set<std::string_view> tokens;
    std::unordered_set<std::string_view> own;
    std::vector<FoundUse> uses;
};

// Notes a word of a declared name, of `kind` as the walk gives it: `declaration` where
// it is one of the text's own declarations, `shared` where a declaration of the name
// is not private.
void note_use(const CodeToken& token, UseKind kind, bool declaration, bool shared, size_t file,
              CodeWalk& walk, Search& search) {
    const std::string_view name = token.name;
    const auto add = [&](UseKind as) {
        search.uses.push_back(found_use(
            token, NamePlace{std::string(token.text), file, walk.line_of(token.text.data()), as}));
    };
    // Any bare name, a declaration of the text's own too, may be a field of a type the
    // text declares.
    if (kind == USE_CODE && is_bare(token) && search.found[USE_NAMED].insert(name).second) {
        add(USE_NAMED);
    }
    // A private constant is named in code by its own file alone.
    if (kind == USE_CODE && (declaration || !shared)) return;
    // The rewrite replaces no word written with a unicode escape: such a use stays.
    const bool plain = !token.escaped && name.size() == token.text.size();
    if (kind == USE_CODE && plain && search.own.count(name) != 0) kind = USE_OWN_CODE;
    // In code each way of writing the name once, for the analysis to tell which may
    // mean the constant; any other kind once.
    const bool first = kind == USE_CODE ? search.tokens.insert(token.text).second
                                        : search.found[kind].insert(name).second;
    if (first) add(kind);
}

}  // namespace

std::vector<FoundUse> UseIndex::find_uses(const char* text, const RecordTable<ConstantDef>& defs,
                                          size_t file) const {
    Search search;
    if (lookup_.empty()) return search.uses;
    for (const ConstantDef& def : defs) search.own.insert(def.name());
    size_t next = 0;  // the next declaration whose name is still ahead
    CodeWalk walk(text);
    // Most words are turned away by the walk, before they are cut out, and the rest
    // here, before anything else is asked of them; the declarations passed are caught
    // up with at the next word taken.
    walk.pass_words_not_in(openings_);
    std::optional<TokenChangingEscape> keyword;  // the first word that decodes to one
    for (CodeToken token; walk.next_word(token);) {
        if (token.escaped) note_escaped_keyword(token, walk, keyword);
        if (!openings_.may_hold(token.name)) continue;
        while (next < defs.size() && defs[next].name().data() < token.text.data()) ++next;
        UseKind kind = USE_CODE;
        if (!kind_of(token, kind) || !may_be_declared(token.name)) continue;
        const auto declared = lookup_.find(token.name);
        if (declared == lookup_.end()) continue;
        const bool declaration =
            next < defs.size() && defs[next].name().data() == token.text.data();
        note_use(token, kind, declaration, declared->second, file, walk, search);
    }
    add_changed_tokens(text, file, walk.first_code_escape(), keyword, search.uses);
    return search.uses;
}

// Where a unicode escape changes the text's tokens (`code_escape` the walk's first in
// code), or the walk met a word that decodes to a keyword (`keyword`), every declared name the text
// holds anywhere, decoded, is a use of that kind, at the first such escape.
void UseIndex::add_changed_tokens(const char* text, size_t file, const char* code_escape,
                                  const std::optional<TokenChangingEscape>& keyword,
                                  std::vector<FoundUse>& uses) const {
    std::optional<TokenChangingEscape> escape = first_token_changing_escape(text, code_escape);
    if (keyword && (!escape || keyword->line < escape->line)) escape = keyword;
    if (!escape) return;
    std::unordered_set<std::string> named;
    for_each_decoded_name(text, [&](std::string_view name) {
        if (lookup_.count(name) == 0 || !named.emplace(name).second) return;
        uses.push_back(FoundUse{NamePlace{escape->written, file, escape->line, USE_CHANGED_TOKENS},
                                0, std::string(name)});
    });
}

void UseIndex::add_uses(std::vector<FoundUse> uses) {
    for (FoundUse& found : uses) {
        std::string name(found.name());
        NamePlace& use = found.place;
        if (use.kind == USE_HASH || use.kind == USE_LITERAL || use.kind == USE_CHANGED_TOKENS) {
            auto& mentions = mentions_of(use.kind);
            const auto noted = mentions.emplace(std::move(name), use);
            if (!noted.second && use.file < noted.first->second.file) noted.first->second = use;
            continue;
        }
        if (use.kind == USE_NAMED) {
            named_[name].push_back(std::move(use));
            continue;
        }
        if (use.kind == USE_OWN_CODE) {
            own_uses_[name].push_back(OwnUse{std::move(use), true});
            continue;
        }
        uses_[name].push_back(std::move(use));
    }
}

const NamePlace* UseIndex::use_outside(
    const std::string& name, size_t file,
    const std::function<bool(const NamePlace&)>& may_bind) const {
    const NamePlace* first = nullptr;
    const auto earlier = [&](const NamePlace& use) {
        if (first != nullptr &&
            (use.file > first->file || (use.file == first->file && use.line >= first->line))) {
            return;
        }
        if (may_bind(use)) first = &use;
    };
    const auto found = uses_.find(name);
    if (found != uses_.end()) {
        for (const NamePlace& use : found->second) {
            if (use.file != file) earlier(use);
        }
    }
    const auto own = own_uses_.find(name);
    if (own != own_uses_.end()) {
        for (const OwnUse& use : own->second) {
            if (use.stays && use.place.file != file) earlier(use.place);
        }
    }
    return first;
}

void UseIndex::drop_own_uses(const std::function<bool(size_t)>& of_file) {
    for (auto& name : own_uses_) {
        for (OwnUse& use : name.second) {
            if (of_file(use.place.file)) use.stays = false;
        }
    }
}

bool UseIndex::keep_own_uses(const std::string& name, size_t file) {
    const auto own = own_uses_.find(name);
    if (own == own_uses_.end()) return false;
    for (OwnUse& use : own->second) {
        if (use.place.file != file || use.stays) continue;
        use.stays = true;
        return true;
    }
    return false;
}

std::optional<int64_t> UseIndex::named_in(const std::string& name, size_t file) const {
    const auto found = named_.find(name);
    if (found == named_.end()) return std::nullopt;
    for (const NamePlace& place : found->second) {
        if (place.file == file) return place.line;
    }
    return std::nullopt;
}

const NamePlace* UseIndex::first_mention(UseKind kind, const std::string& name) const {
    const auto& mentions = mentions_of(kind);
    const auto found = mentions.find(name);
    return found == mentions.end() ? nullptr : &found->second;
}

const NamePlace* UseIndex::other_value(const std::string& name, size_t file,
                                       const std::string& value,
                                       const std::function<bool(size_t, int)>& may_reach) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return nullptr;
    for (const OtherValue& declaration : found->second) {
        const NamePlace& place = declaration.place;
        if (place.file != file && place.token != value &&
            may_reach(place.file, declaration.owner)) {
            return &place;
        }
    }
    return nullptr;
}

}  // namespace tovrin
