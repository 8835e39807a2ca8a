// Pass 2: the rewrite of the text, and the trace of its tokens.
#include "inliner/constant_inliner.h"

#include <cstring>

#include "inliner/block_rewrite.h"

namespace tovrin {

size_t ConstantInliner::run(std::string& output) {
    std::vector<TextSpan> spans;
    const size_t count = run(spans);
    output.clear();
    output.reserve(count - 1);
    for (const TextSpan& span : spans) output.append(span.data, span.size);
    return count;
}

size_t ConstantInliner::run(std::vector<TextSpan>& output) {
    if (!collected_) collect_first();
    output.clear();
    // Room for a span every 256 bytes, which real source text seldom outgrows, and for
    // one after each dropped line; pages of the room that are never used cost nothing.
    output.reserve(length_ / 256 + defs.size() + 1);
    rewrite_in_blocks(text, length_, defs, semicolons_, output);
    // The output is made the same way with a trace or without; the trace comes from
    // the token walk beside it, which drops the same lines.
    if (!trace_.discards()) trace_tokens();
    size_t size = 0;
    for (const TextSpan& span : output) size += span.size;
    return size + 1;
}

void ConstantInliner::collect_first() {
    if (length_ == SIZE_MAX) length_ = std::strlen(text);
    collect_in(text + length_);
    collected_ = true;
}

void ConstantInliner::remove_records(const std::vector<bool>& removed) {
    // Every record collected by collect_in has its semicolon; the two stay in step.
    const bool ends_known = semicolons_.size() == defs.size();
    size_t kept = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i < removed.size() && removed[i]) continue;
        defs[kept] = defs[i];
        if (ends_known) semicolons_[kept] = semicolons_[i];
        ++kept;
    }
    defs.truncate(kept);
    if (ends_known) semicolons_.truncate(kept);
}

// The walk drops the token that first ends on the line of the record it stands on, and
// the rest of that line; the line feed ending it stays for the next token.
bool ConstantInliner::drop_here(Scanner& scanner, size_t& next_drop) const {
    if (next_drop >= defs.size() || scanner.lineno != defs[next_drop].line) return false;
    scanner.skip_line();
    ++next_drop;
    return true;
}

// The rewrite pass token by token: every token in MODE_RAW with a trace line each, the
// drops made; `kept` hears of every other token, the scanner standing after it.
template <class Kept>
void ConstantInliner::walk_tokens(Kept&& kept) {
    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    size_t next_drop = 0;
    for (;;) {
        const TokenKind kind = scanner.scan();
        trace_.line(scanner.lineno);
        if (drop_here(scanner, next_drop)) continue;
        if (kind == TK_END) return;
        kept(scanner);
    }
}

void ConstantInliner::trace_tokens() {
    walk_tokens([](const Scanner&) {});
}

size_t ConstantInliner::rewrite_stepwise(std::string& output) {
    output.clear();
    walk_tokens([&](const Scanner& scanner) {
        const std::string_view token(scanner.token_start(),
                                     static_cast<size_t>(scanner.cursor - scanner.token_start()));
        const ConstantDef* named = nullptr;
        for (size_t i = 0; i < defs.size() && named == nullptr && !scanner.piece(); ++i) {
            if (defs[i].name == token) named = &defs[i];
        }
        output.append(named != nullptr ? named->value : token);
    });
    return output.size() + 1;
}

}  // namespace tovrin
