// Pass 2: the rewrite of the text, token by token.
#include "inliner/constant_inliner.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tovrin {

namespace {

// Maps each name to the first record that declares it, so that a lookup costs the
// same however large the table grows.
class NameIndex {
  public:
    explicit NameIndex(const std::vector<std::unique_ptr<ConstantDef>>& defs) {
        first_.reserve(defs.size());
        for (const auto& def : defs) first_.emplace(std::string_view(def->name), def.get());
    }

    bool empty() const { return first_.empty(); }

    const ConstantDef* find(std::string_view name) const {
        auto it = first_.find(name);
        return it == first_.end() ? nullptr : it->second;
    }

  private:
    std::unordered_map<std::string_view, const ConstantDef*> first_;
};

}  // namespace

size_t ConstantInliner::run(std::string& output) {
    collect_constants();
    const NameIndex index(defs);

    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    size_t next_drop = 0;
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
        if (next_drop < defs.size() && scanner.lineno == defs[next_drop]->line) {
            // The token that reaches the declaration's line goes, and the rest of
            // the line with it; the line feed ending it stays for the next token.
            flush(scanner.token_start());
            scanner.skip_line();
            copied = scanner.cursor;
            ++next_drop;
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
