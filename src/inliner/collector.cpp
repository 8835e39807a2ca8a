// Pass 1: finds "final int NAME = NUMBER;" shaped declarations in the token stream.
#include <cstring>
#include <string_view>

#include "inliner/constant_inliner.h"

namespace tovrin {

namespace {

enum Keyword { KW_NONE, KW_FINAL, KW_INT, KW_OTHER_MODIFIER };

// Only whole tokens can be keywords, so a piece of an over-long run never is.
Keyword modifier_keyword(std::string_view token, bool piece) {
    if (piece) return KW_NONE;
    if (token == "final") return KW_FINAL;
    if (token == "int") return KW_INT;
    if (token == "private" || token == "protected" || token == "public" || token == "static") {
        return KW_OTHER_MODIFIER;
    }
    return KW_NONE;
}

std::string_view token_text(const Scanner& scanner) {
    return std::string_view(scanner.token_start(),
                            static_cast<size_t>(scanner.cursor - scanner.token_start()));
}

}  // namespace

void ConstantInliner::collect_constants() {
    Scanner scanner(text);
    scanner.set_mode(MODE_SKIP_COMMENTS);
    bool final_seen = false;
    bool int_seen = false;
    for (TokenKind kind = scanner.scan(); kind != TK_END; kind = scanner.scan()) {
        std::string_view token = token_text(scanner);
        switch (modifier_keyword(token, scanner.piece())) {
            case KW_FINAL: final_seen = true; continue;
            case KW_INT: int_seen = true; continue;
            case KW_OTHER_MODIFIER: continue;
            case KW_NONE: break;
        }
        if (final_seen && int_seen && kind == TK_IDENT && !scanner.piece()) {
            collect_declaration(scanner, token.data(), token.size());
        }
        final_seen = false;
        int_seen = false;
    }
}

// Reads on from a candidate name: "=", one whole number token, ";". Appends a record
// when all three follow; otherwise the tokens read are used up and nothing remains.
bool ConstantInliner::collect_declaration(Scanner& scanner, const char* name_start,
                                          size_t name_length) {
    if (scanner.scan() != TK_ASSIGN) return false;
    if (scanner.scan() != TK_NUMBER || scanner.piece()) return false;
    std::string_view value = token_text(scanner);
    if (scanner.scan() != TK_SEMICOLON) return false;

    auto def = std::make_unique<ConstantDef>();
    std::memcpy(def->name, name_start, name_length);
    std::memcpy(def->value, value.data(), value.size());
    def->line = scanner.lineno;
    defs.push_back(std::move(def));
    return true;
}

}  // namespace tovrin
