// Text tables without addresses in them.
//
// A table of rows that point at string literals is rewritten by the loader at
// every start of a position-independent program (each pointer gets the
// program's load address added), so its pages become private, written memory
// of every running copy. A table built with these helpers holds offsets into
// one block of characters instead: rows and block are plain constants, made at
// compile time, that stay in the program file's read-only pages.
//
// A table is written as before, with literals, in a constexpr std::array of
// source rows that only the compiler reads; BuildTextTable turns it into the
// block and the rows, a convert function making each row of its source row
// with the put function it is handed for every text:
//
//     struct TableTag { static const char *At(std::uint32_t offset); };
//     using Text = base::BlockText<TableTag>;
//     struct Row { Text name; int value; };
//
//     constexpr std::array kSource{SourceRow{"one", 1}, SourceRow{"two", 2}};
//     constexpr auto kConvert = [](const SourceRow &s, auto put) { return Row{put(s.name), s.value}; };
//     constexpr auto kBuilt = base::BuildTextTable<TableTag, base::TextTableChars<TableTag>(kSource, kConvert)>(
//         kSource, kConvert);
//     const char *TableTag::At(std::uint32_t offset) { return kBuilt.block.chars + offset; }
//
// Several tables may share one tag: each block then adds its own mark to its
// offsets (BuildTextTable's and TextBlock's Mark, e.g. the top bit), by which
// At finds the block. A null text (a null pointer in the source row) stays
// null.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace base {

// A text of a block of the tables that Tag names: Tag::At(offset) gives its
// first character.
template <typename Tag> struct BlockText {
    // The offset of a null text (a null pointer in the source row).
    static constexpr std::uint32_t kNone = 0xffffffffu;

    std::uint32_t offset = 0;

    const char *c_str() const { return offset == kNone ? nullptr : Tag::At(offset); }
    operator const char *() const { return c_str(); }
};

// The room a text takes in a block: its characters and the closing zero
// (none for a null text).
constexpr std::size_t TextBlockSize(const char *text) {
    if (text == nullptr)
        return 0;
    std::size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n + 1;
}

// The block of characters, filled text after text, each closed by a zero; its
// texts' offsets carry Mark added.
template <std::size_t N, std::uint32_t Mark = 0> struct TextBlock {
    char chars[N] = {};
    std::size_t used = 0;

    // Copies the text into the block; the text for the table that Tag names.
    template <typename Tag> constexpr BlockText<Tag> Put(const char *text) {
        if (text == nullptr)
            return BlockText<Tag>{BlockText<Tag>::kNone};
        const std::size_t at = used;
        for (std::size_t i = 0; text[i] != '\0'; ++i)
            chars[used++] = text[i];
        chars[used++] = '\0';
        return BlockText<Tag>{static_cast<std::uint32_t>(at) + Mark};
    }
};

// The block and the rows BuildTextTable makes.
template <std::size_t Chars, typename Row, std::size_t N, std::uint32_t Mark = 0> struct TextTable {
    TextBlock<Chars, Mark> block;
    std::array<Row, N> rows;
};

// The characters the texts of the source rows take in the block.
template <typename Tag, typename Source, std::size_t N, typename Convert>
constexpr std::size_t TextTableChars(const std::array<Source, N> &source, Convert convert) {
    std::size_t n = 0;
    for (const Source &s : source)
        convert(s, [&n](const char *text) {
            n += TextBlockSize(text);
            return BlockText<Tag>{};
        });
    // A block of no text still has one character.
    return n == 0 ? 1 : n;
}

template <typename Tag, std::size_t Chars, std::uint32_t Mark = 0, typename Source, std::size_t N, typename Convert>
constexpr auto BuildTextTable(const std::array<Source, N> &source, Convert convert) {
    using Row = decltype(convert(source[0], [](const char *) { return BlockText<Tag>{}; }));
    TextTable<Chars, Row, N, Mark> table{};
    for (std::size_t i = 0; i < N; ++i)
        table.rows[i] = convert(source[i], [&table](const char *text) { return table.block.template Put<Tag>(text); });
    return table;
}

} // namespace base
