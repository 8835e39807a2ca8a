#include "inliner/use_index.h"

#include <algorithm>
#include <iterator>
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

// The use of the name of `token` at `place`: where the name begins in its token, or
// for a word written with a unicode escape, the name decoded.
FoundUse found_use(const CodeToken& token, NamePlace place) {
    if (token.escaped) return FoundUse{std::move(place), 0, std::string(token.name)};
    const auto name_at = static_cast<size_t>(token.name.data() - token.text.data());
    return FoundUse{std::move(place), name_at, std::string()};
}

}  // namespace

void UseIndex::note_names(const std::vector<std::string>& names) {
    for (const std::string& each : names) {
        const auto noted = noted_.insert(each);
        if (!noted.second) continue;
        const std::string& name = *noted.first;
        searched_.insert(name);
        openings_.add(name);
        const auto places = sieve_places(name, sieve_.size() * 64);
        sieve_[places.first / 64] |= uint64_t{1} << places.first % 64;
        sieve_[places.second / 64] |= uint64_t{1} << places.second % 64;
    }
}

void UseIndex::add_declared(const FileFacts& facts) {
    std::unordered_set<std::string> values;  // "NAME=VALUE" already noted for this file
    for (const FileConstant& constant : facts.constants) {
        const auto noted = declared_.emplace(constant.name, false);
        if (noted.second) lookup_.emplace(noted.first->first, false);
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

// Never false for a searched name; its opening is asked first.
bool UseIndex::may_be_searched(std::string_view name) const {
    const auto places = sieve_places(name, sieve_.size() * 64);
    return (sieve_[places.first / 64] >> places.first % 64 & 1) != 0 &&
           (sieve_[places.second / 64] >> places.second % 64 & 1) != 0;
}

void UseIndex::seal() {
    const auto declared = [this](const std::string& name) { return declared_.count(name) != 0; };
    const auto shared = [this](const std::string& name) {
        const auto found = declared_.find(name);
        return found != declared_.end() && found->second;
    };
    const auto keep_only = [](auto& table, const auto& holds) {
        for (auto at = table.begin(); at != table.end();) {
            at = holds(at->first) ? std::next(at) : table.erase(at);
        }
    };
    keep_only(uses_, shared);
    keep_only(own_uses_, shared);
    keep_only(named_, declared);
    keep_only(hashes_, declared);
    keep_only(literals_, declared);
    keep_only(changed_tokens_, declared);
}

UseSearch::UseSearch(const UseIndex& index, const char* text, const RecordTable<ConstantDef>& defs,
                     size_t file)
    : index_(index), text_(text), defs_(defs), file_(file) {
    for (const ConstantDef& def : defs) own_.insert(def.name());
}

void UseSearch::take_naming(const CodeToken& piece) {
    switch (piece.kind) {
        case CODE_WORD:
            // Notes the first word written with a unicode escape that decodes to a keyword.
            if (piece.escaped && !keyword_ && is_bare(piece) && changes_structure(piece.name)) {
                keyword_ = TokenChangingEscape{std::string(piece.text), piece.line};
            }
            return word(piece, USE_CODE);
        case CODE_HASH_NAME: return word(piece, USE_HASH);
        case CODE_COMMENT:
        case CODE_LITERAL:
            inside_.clear();
            CodeWalk::words_inside(piece, inside_, [this](std::string_view name) {
                return index_.openings_.may_hold(name);
            });
            for (const CodeToken& word_inside : inside_) {
                word(word_inside, piece.kind == CODE_COMMENT ? USE_HASH : USE_LITERAL);
            }
            return;
        default: return;
    }
}

// Most words are turned away by their openings, before anything else is asked of them;
// the declarations passed are caught up with at the next word taken.
void UseSearch::word(const CodeToken& token, UseKind kind) {
    if (!index_.openings_.may_hold(token.name)) return;
    const char* at = token.text.data();
    while (next_def_ < defs_.size() && defs_[next_def_].name().data() < at) ++next_def_;
    if (!index_.may_be_searched(token.name) || index_.searched_.count(token.name) == 0) return;
    note(token, kind, next_def_ < defs_.size() && defs_[next_def_].name().data() == at);
}

void UseSearch::add(const CodeToken& token, UseKind as) {
    uses_.push_back(found_use(token, NamePlace{std::string(token.text), file_, token.line, as}));
}

// Notes a word of a searched name, of `kind` as the walk gives it: `declaration` where
// it is one of the text's own declarations.
void UseSearch::note(const CodeToken& token, UseKind kind, bool declaration) {
    const std::string_view name = token.name;
    // Any bare name, a declaration of the text's own too, may be a field of a type the
    // text declares.
    if (kind == USE_CODE && is_bare(token) && found_[USE_NAMED].insert(name).second) {
        add(token, USE_NAMED);
    }
    if (kind == USE_CODE && declaration) return;
    // The rewrite replaces no word written with a unicode escape: such a use stays.
    const bool plain = !token.escaped && name.size() == token.text.size();
    if (kind == USE_CODE && plain && own_.count(name) != 0) kind = USE_OWN_CODE;
    // In code each way of writing the name once, for the analysis to tell which may
    // mean the constant; any other kind once.
    const bool first =
        kind == USE_CODE ? tokens_.insert(token.text).second : found_[kind].insert(name).second;
    if (first) add(token, kind);
}

// Where a unicode escape changes the text's tokens, or the walk met a word that decodes
// to a keyword, every searched name the text holds anywhere, decoded, is a use of that
// kind, at the first such escape.
void UseSearch::finish(std::optional<TokenChangingEscape> escape) {
    if (keyword_ && (!escape || keyword_->line < escape->line)) escape = keyword_;
    if (!escape) return;
    std::unordered_set<std::string> named;
    for_each_decoded_name(text_, [&](std::string_view name) {
        if (index_.searched_.count(name) == 0 || !named.emplace(name).second) return;
        uses_.push_back(
            FoundUse{NamePlace{escape->written, file_, escape->line, USE_CHANGED_TOKENS}, 0,
                     std::string(name)});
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
            named_[name].push_back(Named{use.file, use.line});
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
    for (const Named& place : found->second) {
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
