// Tables of texts built at compile time into one block of characters: every
// text reads back as written, a null text as null, and the rows hold no
// address.
#include "base/text_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <type_traits>

namespace {

struct Tag {
    static const char *At(std::uint32_t offset);
};
using Text = base::BlockText<Tag>;

struct Source {
    const char *name;
    const char *section;
    int value;
};
struct Row {
    Text name;
    Text section;
    int value;
};

constexpr std::array kSource{
    Source{"Login", "Account", 1},
    Source{"", "-1", 2},              // an empty text
    Source{"Total", nullptr, 3},      // a null text
    Source{"Login", "Account", 4},    // the same texts again
};
constexpr auto kConvert = [](const Source &s, auto put) { return Row{put(s.name), put(s.section), s.value}; };
constexpr auto kBuilt = base::BuildTextTable<Tag, base::TextTableChars<Tag>(kSource, kConvert)>(kSource, kConvert);

const char *Tag::At(std::uint32_t offset) { return kBuilt.block.chars + offset; }

// Offsets, not pointers: nothing for the loader to rewrite.
static_assert(std::is_same_v<decltype(Row::name.offset), std::uint32_t>);
// The block holds each text and its closing zero, nothing more.
static_assert(sizeof kBuilt.block.chars == 6 + 8 + 1 + 3 + 6 + 6 + 8);

} // namespace

TEST(TextBlock, EveryTextOfTheBuiltTableReadsBackAsWritten) {
    ASSERT_EQ(kBuilt.rows.size(), kSource.size());
    for (size_t i = 0; i < kSource.size(); ++i) {
        SCOPED_TRACE(i);
        const Row &row = kBuilt.rows[i];
        EXPECT_STREQ(row.name.c_str(), kSource[i].name);
        if (kSource[i].section == nullptr)
            EXPECT_EQ(row.section.c_str(), nullptr);
        else
            EXPECT_STREQ(row.section, kSource[i].section);
        EXPECT_EQ(row.value, kSource[i].value);
    }
}
