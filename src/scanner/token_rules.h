// The token rules that code outside the scanner needs as well: where a number ends
// and an identifier token begins within a run of identifier characters, and where a
// comment ends. The scanner's dispatch, the declaration collector and the rewrite all
// call these, so each rule is written once.
#pragma once

namespace tovrin {

// Whether the number that opens at `p` (a digit) is a "0x" number, which takes every
// identifier character after its prefix; any other number takes digits only.
inline bool opens_hex_number(const char* p) {
    return p[0] == '0' && p[1] == 'x';
}

// The identifier token in the run of identifier characters [run, end), which opens at
// a token boundary: the run itself when a letter, "_" or "." opens it; what follows
// the digits when a decimal number opens it; nullptr when a "0x" number or digits
// alone fill it.
const char* identifier_in_run(const char* run, const char* end);

// Whether a token of its own begins at `p`, an identifier character of the text that
// begins at `text`: at the start of its run, or right after the decimal digits that
// open the run.
bool token_begins_at(const char* text, const char* p);

// Where the comment that opens at `slash` ("//" or "/*") ends in its zero-terminated
// text: a line comment stops on the line feed that ends it, which is not part of it;
// a block comment ends just past its "*/", looked for from the opening star on, so
// "/*/" is a whole comment. An unclosed comment runs to the terminating zero.
const char* comment_end(const char* slash);

// The two searches comment_end() is made of, for walks that begin them elsewhere: the
// line feed at or after `from`, and just past the first "*/" whose "/" stands at or
// after `from`; the terminating zero where there is none.
const char* line_end(const char* from);
const char* star_slash_end(const char* from);

}  // namespace tovrin
