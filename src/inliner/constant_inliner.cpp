// Pass 2: the rewrite of the text, token by token.
#include "inliner/constant_inliner.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tovrin {

namespace {

// Maps each name to the first record that declares it, so that a lookup costs the
// same however large the table grows. A filter on the length and three bytes of a
// name turns most identifiers away before any hashing.
class NameIndex {
  public:
    explicit NameIndex(const std::vector<std::unique_ptr<ConstantDef>>& defs) {
        first_.reserve(defs.size());
        for (const auto& def : defs) {
            const std::string_view name(def->name);
            first_.emplace(name, def.get());
            const uint32_t bit = filter_bit(name);
            filter_[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }

    bool empty() const { return first_.empty(); }

    const ConstantDef* find(std::string_view name) const {
        const uint32_t bit = filter_bit(name);
        if ((filter_[bit / 64] & (uint64_t{1} << (bit % 64))) == 0) return nullptr;
        auto it = first_.find(name);
        return it == first_.end() ? nullptr : it->second;
    }

  private:
    static constexpr uint32_t FILTER_BITS = 1 << 16;

    // Names are never empty: they are identifier tokens.
    static uint32_t filter_bit(std::string_view name) {
        const uint32_t first = static_cast<unsigned char>(name.front());
        const uint32_t last = static_cast<unsigned char>(name.back());
        const uint32_t middle = static_cast<unsigned char>(name[name.size() / 2]);
        const uint32_t mixed = (static_cast<uint32_t>(name.size()) * 0x9E3779B1u) ^
                               (first * 0x85EBCA77u) ^ (last * 0xC2B2AE3Du) ^
                               (middle * 0x27D4EB2Fu);
        return (mixed >> 7) % FILTER_BITS;
    }

    std::unordered_map<std::string_view, const ConstantDef*> first_;
    uint64_t filter_[FILTER_BITS / 64] = {};
};

// The drop line once no record is left to drop: no line has it.
constexpr int64_t NO_DROP = INT64_MIN;

}  // namespace

size_t ConstantInliner::run(std::string& output) {
    collect_constants();
    const NameIndex index(defs);

    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    size_t next_drop = 0;
    int64_t drop_line = defs.empty() ? NO_DROP : defs[0]->line;
    output.clear();
    output.reserve(std::strlen(text));

    // Unchanged text is copied in spans: `copied` is where the span not yet copied
    // begins, and it is flushed only before a drop, a replacement or the end.
    const char* copied = text;
    auto flush = [&](const char* upto) {
        output.append(copied, static_cast<size_t>(upto - copied));
    };

    for (;;) {
        TokenKind kind = scanner.scan();
        trace_.line(scanner.lineno);
        if (scanner.lineno == drop_line) {
            // The token that reaches the declaration's line goes, and the rest of
            // the line with it; the line feed ending it stays for the next token.
            flush(scanner.token_start());
            scanner.skip_line();
            copied = scanner.cursor;
            ++next_drop;
            drop_line = next_drop < defs.size() ? defs[next_drop]->line : NO_DROP;
            continue;
        }
        if (kind == TK_END) break;
        if (kind != TK_IDENT || scanner.piece() || index.empty()) continue;
        const char* start = scanner.token_start();
        const ConstantDef* def =
            index.find(std::string_view(start, static_cast<size_t>(scanner.cursor - start)));
        if (def == nullptr) continue;
        flush(start);
        output.append(def->value);
        copied = scanner.cursor;
    }
    flush(scanner.cursor);
    return output.size() + 1;
}

}  // namespace tovrin
