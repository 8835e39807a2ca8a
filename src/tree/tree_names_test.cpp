#include "tree/tree_names.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// The test vectors of RFC 4648, section 10.
TEST(TreeNames, Base64OfTheStandardsVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64(c.first), c.second) << c.first;
    EXPECT_EQ(base64(std::string("\xff\xfe\x00", 3)), "//4A");
}

// Well-formed UTF-8 only: each row breaks one rule.
TEST(TreeNames, TellsWellFormedUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"plain.java", true},
        {"Caf\xc3\xa9", true},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", true},  // U+20AC, U+1F600
        {"\xf4\x8f\xbf\xbf", true},              // U+10FFFF
        {"Caf\xe9", false},                      // Latin-1
        {"\xc3", false},                         // cut short
        {"\xc0\xaf", false},                     // overlong
        {"\xe0\x80\xaf", false},                 // overlong
        {"\xed\xa0\x80", false},                 // a surrogate
        {"\xf4\x90\x80\x80", false},             // above U+10FFFF
        {"\xe2\x82\x41", false},                 // a stray byte where one continues
        {"\x80", false},                         // a continuation alone
    };
    for (const auto& c : cases) EXPECT_EQ(is_utf8(c.first), c.second) << c.first;
}

}  // namespace
}  // namespace tovrin
