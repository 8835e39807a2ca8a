// The inliner's two passes, and the trace of the rewrite's tokens.
#include "inliner/constant_inliner.h"

#include <cstring>

#include "inliner/block_rewrite.h"
#include "inliner/careful_edit.h"
#include "inliner/collector.h"
#include "scanner/scanner.h"

namespace tovrin {

size_t ConstantInliner::length() {
    if (length_ == SIZE_MAX) length_ = std::strlen(text);
    return length_;
}

void ConstantInliner::collect_constants() {
    collect_declarations(text, length(), defs);
    collected_ = true;
}

size_t ConstantInliner::run(std::string& output) {
    std::vector<TextSpan> spans;
    const size_t count = run(spans);
    output.clear();
    output.reserve(count - 1);
    for (const TextSpan& span : spans) output.append(span.data(), span.size());
    return count;
}

namespace {

// The length of the text `spans` make, plus one: what run() and edit() return.
size_t counted(const std::vector<TextSpan>& spans) {
    size_t size = 0;
    for (const TextSpan& span : spans) size += span.size();
    return size + 1;
}

}  // namespace

size_t ConstantInliner::run(std::vector<TextSpan>& output) {
    if (!collected_) collect_constants();
    const std::vector<DroppedRange> drops = find_drops(text, length(), defs);
    output.clear();
    // Room for a span every 256 bytes, which real source text seldom outgrows, and for
    // one after each dropped range; pages of the room that are never used cost nothing.
    output.reserve(length_ / 256 + drops.size() + 1);
    rewrite_in_blocks(text, length_, defs, drops, output);
    if (!trace_.discards()) trace_tokens(drops);
    return counted(output);
}

size_t ConstantInliner::edit(std::vector<TextSpan>& output) {
    if (!collected_) collect_constants();
    output.clear();
    if (defs.empty()) {
        if (length() != 0) output.emplace_back(text, length_);
        return length_ + 1;
    }
    const std::vector<DroppedRange> drops = find_drops(text, length(), defs);
    const std::vector<AsidePiece> asides = find_asides(text);
    const std::vector<Removal> removals = careful_removals(text, length_, drops, asides);
    output.reserve(length_ / 256 + removals.size() + 1);  // as run() reserves
    rewrite_code_in_blocks(text, length_, defs, removals, asides, output);
    return counted(output);
}

void ConstantInliner::keep_declarations(const std::vector<bool>& kept) {
    size_t inlined = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i < kept.size() && kept[i]) continue;
        defs[inlined] = defs[i];
        ++inlined;
    }
    defs.truncate(inlined);
}

// The rewrite pass token by token, for its trace: every token in MODE_RAW, one trace
// line each. The token that opens a range of `drops`, and each token after it while
// the range has drops left, is dropped with the rest of its line, so the walk drops
// exactly what the output lacks.
void ConstantInliner::trace_tokens(const std::vector<DroppedRange>& drops) {
    Scanner scanner(text);
    scanner.set_mode(MODE_RAW);
    auto range = drops.begin();
    size_t dropped = 0;  // of the range's drops
    for (;;) {
        const TokenKind kind = scanner.scan();
        trace_.line(scanner.lineno);
        if (range != drops.end() && (dropped != 0 || scanner.token_start() == text + range->from)) {
            scanner.skip_line();  // where the drop ends, and the next one in the range begins
            if (++dropped == range->drops) {
                ++range;
                dropped = 0;
            }
            continue;
        }
        if (kind == TK_END) return;
    }
}

}  // namespace tovrin
