// How the caption and variable tables are written and built: each is written
// as rows of literals (LiteralTexts below) that only the compiler reads, and
// built when the program is built into a block of characters and rows of
// offsets (lang_data.h).
#pragma once

#include "base/text_block.h"
#include "lang/lang_data.h"

#include <cstddef>
#include <cstdint>

namespace lang {

// One text in the four languages as literals (UTF-8): the source of the
// built tables' texts, and the texts of the wizard's short tables.
struct LiteralTexts {
    constexpr LiteralTexts(const char *en, const char *fr, const char *nl, const char *de) : text{en, fr, nl, de} {}
    const char *text[kLanguageCount];
    QString get(Language language) const { return QString::fromUtf8(text[static_cast<int>(language)]); }
};

// The row's texts, each given to put (base::BuildTextTable's).
template <typename Put> constexpr Texts PutTexts(const LiteralTexts &texts, Put put) {
    Texts out{};
    for (int i = 0; i < kLanguageCount; ++i)
        out.text[i] = put(texts.text[i]);
    return out;
}

// The variables' block marks its offsets with the top bit; the captions'
// block has none.
inline constexpr std::uint32_t kVariableMark = 0x80000000u;
// The first character of the variables' block.
const char *VariableChars();
// The first character of the captions' block.
const char *CaptionChars();

} // namespace lang
