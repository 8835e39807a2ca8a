// The run-wide index of the cross-file analysis: the names of the run's constants,
// their non-private declarations, and the first places where files use them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inliner/code_walk.h"
#include "inliner/constant_inliner.h"
#include "inliner/cross_file_types.h"
#include "inliner/name_hash.h"
#include "inliner/unicode_escape.h"

namespace tovrin {

class UseSearch;

// The names of the run's constants, the non-private declarations of each, and the
// first places where files use them. Its calls come in this order: note_names() for
// every file; then, for every file, a UseSearch of its text (on any thread), and
// add_declared() and add_uses(); then seal() once, before anything is asked.
class UseIndex {
public:
    // Notes the names of a file's collected table, which the searches look for: a
    // superset of the declared names, as files whose declarations are lost later are
    // noted too.
    void note_names(const std::vector<std::string>& names);
    // Whether any file noted a name, so that the files' uses matter.
    bool searches() const { return !searched_.empty(); }

    // Notes the names of a file's constants, and its declarations that are not private.
    // Files come in path order.
    void add_declared(const FileFacts& facts);
    bool empty() const { return declared_.empty(); }
    // Whether a file of the run declares a constant of this name.
    bool declares(std::string_view name) const { return lookup_.count(name) != 0; }

    // Takes a file's uses, as a UseSearch gives them; files may come in any order. It
    // changes nothing a search reads, so it may run while texts are searched.
    void add_uses(std::vector<FoundUse> uses);
    // Drops, once every file's uses and declarations are in, the uses found of names no
    // file of the run declares, and the uses in code of names whose every declaration
    // is private or local: what a search noted of names whose declarations it could not
    // know yet.
    void seal();
    // Notes that file `file` could not be read whole, or changed between its reads:
    // the uses it holds are unknown. Files may come in any order, and from any thread
    // while others decide: what a decision reads of it is one value, read once.
    void add_unread(size_t file) { unread_.add(file); }

    // The first file in path order that add_unread() noted, or none.
    std::optional<size_t> first_unread() const { return unread_.first(); }
    // How many times add_unread() was called: a decision made when it was lower may
    // have kept too little.
    size_t unread_count() const { return unread_.count(); }

    // The first use in code of `name` in path order in a file other than `file` that
    // stays after the run and for which `may_bind` holds, or nullptr. A bare use in a
    // file that declares the name itself stays unless keep_own_uses() did not turn it
    // back on after drop_own_uses().
    const NamePlace* use_outside(const std::string& name, size_t file,
                                 const std::function<bool(const NamePlace&)>& may_bind) const;

    // Takes every bare use in a file of the name of a constant that file declares
    // itself to go with that constant, which the file's rewrite then replaces.
    // Only the uses in the files for which `of_file` holds are taken.
    void drop_own_uses(const std::function<bool(size_t)>& of_file);
    // Notes that file `file` keeps its constant `name`: its bare uses of the name stay.
    // Returns whether that changed anything.
    bool keep_own_uses(const std::string& name, size_t file);
    // The line where file `file`'s code first names `name` bare (USE_NAMED), a
    // declaration of it or any other use; none where it does not.
    std::optional<int64_t> named_in(const std::string& name, size_t file) const;
    // The first "#NAME" (USE_HASH), use inside a literal (USE_LITERAL) or escape that
    // changes the tokens of a file that names it (USE_CHANGED_TOKENS) of `name` in path
    // order, in any file; nullptr when there is none.
    const NamePlace* first_mention(UseKind kind, const std::string& name) const;
    // The first non-private declaration of `name` in path order in a file other than
    // `file` whose value is not `value` (its value as token) and for which `may_reach`
    // holds of its file and the type that declares it (-1 for none), or nullptr.
    const NamePlace* other_value(const std::string& name, size_t file, const std::string& value,
                                 const std::function<bool(size_t, int)>& may_reach) const;

private:
    friend class UseSearch;
    bool may_be_searched(std::string_view name) const;
    // The first mentions of a kind that first_mention() tells.
    std::unordered_map<std::string, NamePlace>& mentions_of(UseKind kind) {
        return kind == USE_HASH ? hashes_ : kind == USE_LITERAL ? literals_ : changed_tokens_;
    }
    const std::unordered_map<std::string, NamePlace>& mentions_of(UseKind kind) const {
        return kind == USE_HASH ? hashes_ : kind == USE_LITERAL ? literals_ : changed_tokens_;
    }

    // The names the searches look for (note_names()), and views of them.
    std::unordered_set<std::string> noted_;
    std::unordered_set<std::string_view> searched_;
    // Two bits for each searched name, at places its hash gives: most identifiers
    // find one of their two clear and need no lookup.
    std::vector<uint64_t> sieve_ = std::vector<uint64_t>(size_t{1} << 14);
    // The first two bytes and length of the searched names, looked at before the
    // sieve, which must hash the whole name.
    NameOpenings openings_;
    // Each declared name, and whether a declaration of it is not private.
    std::unordered_map<std::string, bool> declared_;
    std::unordered_map<std::string_view, bool> lookup_;  // views of declared_'s keys
    // For each name, its uses in code, each way of writing it once for each file, in
    // no order.
    std::unordered_map<std::string, std::vector<NamePlace>> uses_;
    // For each name, the first bare use in each file that declares the name itself,
    // in no order, and whether it stays.
    struct OwnUse {
        NamePlace place;
        bool stays = true;
    };
    std::unordered_map<std::string, std::vector<OwnUse>> own_uses_;
    // For each name, the first place where each file's code names it bare, in no order.
    struct Named {
        size_t file;
        int64_t line;
    };
    std::unordered_map<std::string, std::vector<Named>> named_;
    // For each name, its first "#NAME", its first use inside a literal, and the first
    // escape that changes the tokens of a file that names it.
    std::unordered_map<std::string, NamePlace> hashes_;
    std::unordered_map<std::string, NamePlace> literals_;
    std::unordered_map<std::string, NamePlace> changed_tokens_;
    // For each name, its non-private declarations with a value not met before for the
    // name in their file's type, in path order: the value as token, and the type.
    struct OtherValue {
        NamePlace place;
        int owner;
    };
    std::unordered_map<std::string, std::vector<OtherValue>> values_;
    // The files that could not be read whole: the first in path order, and how many
    // were noted. Copied as the values they hold.
    class Unread {
    public:
        Unread() = default;
        Unread(const Unread& other) : first_(other.first_.load()), count_(other.count_.load()) {}
        Unread& operator=(const Unread& other) {
            first_ = other.first_.load();
            count_ = other.count_.load();
            return *this;
        }
        void add(size_t file) {
            size_t first = first_.load();
            while (file < first && !first_.compare_exchange_weak(first, file)) {
            }
            ++count_;
        }
        std::optional<size_t> first() const {
            const size_t first = first_.load();
            return first == NONE ? std::nullopt : std::optional<size_t>(first);
        }
        size_t count() const { return count_.load(); }

    private:
        static constexpr size_t NONE = static_cast<size_t>(-1);
        std::atomic<size_t> first_{NONE};
        std::atomic<size_t> count_{0};
    };
    Unread unread_;
};

// The search of one text for the uses it makes of the names an index searches, fed the
// pieces of one walk over the text, in order (CodeWalk::next_piece()). What it finds:
// the first use of each name, for each kind of use (in code, for each token as
// written), in the order they are met. Every identifier token in code whose name (the
// part after its last ".") is searched, except the names of the text's own
// declarations (`defs`, collected from it), which declare a constant and use none (the
// bare name of one of those is a USE_OWN_CODE); every "#NAME" in code or comments;
// every identifier token inside a literal whose last part is the name; and every bare
// identifier in code that is a searched name, a declaration of the text's own too
// (USE_NAMED). A word written with a unicode escape names what it decodes to, and is
// never a USE_OWN_CODE: the rewrite leaves it. Where a unicode escape changes the
// text's tokens (the escape given to finish(), or a word that decodes to a keyword),
// every searched name the decoded text holds anywhere is a USE_CHANGED_TOKENS, placed
// at the first such escape. Reads only the index, so several texts may be searched at
// once.
class UseSearch {
public:
    UseSearch(const UseIndex& index, const char* text, const RecordTable<ConstantDef>& defs,
              size_t file);
    // Takes the next piece of the walk: a token of code, or a whole comment or literal.
    // Most pieces are marks and numbers, which name nothing.
    void take(const CodeToken& piece) {
        if (piece.kind != CODE_MARK && piece.kind != CODE_NUMBER) take_naming(piece);
    }
    // Ends the search once the last piece was taken; `escape` is the text's first
    // unicode escape that changes its tokens (first_token_changing_escape()), if any.
    void finish(std::optional<TokenChangingEscape> escape);
    // The uses found, handed over once the search is finished.
    std::vector<FoundUse> take_uses() { return std::move(uses_); }

private:
    void take_naming(const CodeToken& piece);
    void word(const CodeToken& token, UseKind kind);
    void note(const CodeToken& token, UseKind kind, bool declaration);
    void add(const CodeToken& token, UseKind as);

    const UseIndex& index_;
    const char* text_;
    const RecordTable<ConstantDef>& defs_;
    size_t file_;
    size_t next_def_ = 0;  // the next declaration whose name is still ahead
    // The names of each kind found so far, the tokens of the uses in code, and the
    // names of the text's own declarations.
    std::unordered_set<std::string_view> found_[6];
    std::unordered_set<std::string_view> tokens_;
    std::unordered_set<std::string_view> own_;
    std::optional<TokenChangingEscape> keyword_;  // the first word that decodes to one
    std::vector<CodeToken> inside_;               // the words of the comment or literal taken
    std::vector<FoundUse> uses_;
};

}  // namespace tovrin
