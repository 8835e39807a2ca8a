#include "inliner/name_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "scanner/scanner.h"

namespace tovrin {
namespace {

// Looks `name` up by every route the rewrite takes: the pair filter on its first two
// bytes (and what follows it in `text`), the length filter, and find().
std::string lookup(NameIndex& index, const std::string& text, size_t at, size_t length) {
    const char* name = text.c_str() + at;
    const ConstantDef* def = index.find(std::string_view(name, length));
    if (def == nullptr) return "-";
    EXPECT_TRUE(index.may_begin(name)) << text.substr(at, length);
    EXPECT_TRUE(index.may_be(name, length)) << text.substr(at, length);
    return std::string(def->value());
}

struct Case {
    const char* what;
    std::vector<ConstantDef> defs;
    std::string text;   // looked up: each run of letters, digits and "_"
    std::string found;  // each run's value, or "-", separated by blanks
};

std::string lookups(const Case& c) {
    RecordTable<ConstantDef> defs;
    for (const ConstantDef& def : c.defs) defs.push_back(def);
    NameIndex index(defs);
    std::string found;
    for (size_t at = 0; at < c.text.size();) {
        const size_t end = c.text.find(' ', at);
        const size_t length = (end == std::string::npos ? c.text.size() : end) - at;
        found += (found.empty() ? "" : " ") + lookup(index, c.text, at, length);
        at += length + 1;
    }
    return found;
}

TEST(NameIndex, FindsTheFirstRecordOfEachName) {
    const std::string longest(MAX_TOKEN_LENGTH, 'y');
    const Case cases[] = {
        {"one-letter name, also as the text's last byte", {{"K", 1, "7"}}, "K KK k K", "7 - - 7"},
        {"names that share their first two bytes",
         {{"MAX", 1, "1"}, {"MA", 2, "2"}, {"MAXIMUM", 3, "3"}},
         "MAX MA MAXIMUM MAXI M",
         "1 2 3 - -"},
        {"the first record of a name wins",
         {{"A", 1, "1"}, {"B", 1, "2"}, {"A", 5, "3"}},
         "A B",
         "1 2"},
        {"no records", {}, "A", "-"},
        {"a name of the longest token length",
         {{longest, 1, "9"}},
         longest + " " + longest + "y " + longest.substr(1),
         "9 - -"},
    };
    for (const Case& c : cases) EXPECT_EQ(lookups(c), c.found) << c.what;
}

// Two names that agree in all the index looks at before their bytes: the same length
// and first, second and last bytes, so both pass the filters, and the same tag and,
// in a table of one or two records (16 slots), the same slot. Only the comparison of the
// names themselves turns the one not recorded away, or keeps both when both are.
TEST(NameIndex, TellsApartNamesWhoseSlotAndTagAgree) {
    auto name_of = [](uint32_t i) {
        char name[16];
        (void)std::snprintf(name, sizeof name, "Nx%06xz", i);
        return std::string(name);
    };
    std::unordered_map<uint64_t, uint32_t> seen;  // slot and tag: the name's number
    std::string recorded, other;
    for (uint32_t i = 0; other.empty(); ++i) {
        ASSERT_LT(i, 1u << 24) << "no two names agree in slot and tag";
        const uint64_t hash = NameIndex::hash_of(name_of(i));
        const auto found = seen.emplace(hash >> 32 << 4 | (hash & 15), i);
        if (!found.second) {
            recorded = name_of(found.first->second);
            other = name_of(i);
        }
    }
    const Case cases[] = {
        {"a recorded name and one that agrees with it but for its bytes",
         {{recorded, 1, "5"}},
         recorded + " " + other,
         "5 -"},
        {"both recorded", {{recorded, 1, "5"}, {other, 2, "6"}}, recorded + " " + other, "5 6"},
    };
    for (const Case& c : cases) EXPECT_EQ(lookups(c), c.found) << c.what << ": " << other;
}

// With more names than the largest filter has bits for 64 each, the filter is at its
// largest; every name must still be found, and others turned away.
TEST(NameIndex, FindsEveryOneOfManyNames) {
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (int i = 0; i < 150000; ++i) {
        names.push_back("res_" + std::to_string(i));
        values.push_back(std::to_string(i * 7));
    }
    RecordTable<ConstantDef> defs;
    for (size_t i = 0; i < names.size(); ++i) defs.push_back({names[i], 1, values[i]});
    NameIndex index(defs);
    for (size_t i = 0; i < names.size(); ++i) {
        const ConstantDef* def = index.find(names[i]);
        ASSERT_NE(def, nullptr) << names[i];
        ASSERT_EQ(def->value(), values[i]);
    }
    int wrongly_found = 0;
    for (int i = 150000; i < 160000; ++i) {
        wrongly_found += index.find("res_" + std::to_string(i)) != nullptr;
    }
    EXPECT_EQ(wrongly_found, 0);
}

}  // namespace
}  // namespace tovrin
