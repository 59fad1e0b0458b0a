// The program's texts as data: one table of the shared text variables and one
// of the window captions, each row holding its English, French, Dutch and
// German text. A row cannot be written without all four (the tables' source
// rows take exactly four: LiteralTexts, lang_source.h), so a missing language
// is a build error.
#pragma once

#include "base/text_block.h"
#include "core/lang_texts.h"

#include <QString>
#include <cstdint>
#include <span>

namespace lang {

// In the order of the main window's language menu (items 0 to 3).
enum class Language { EN = 0, FR = 1, NL = 2, DE = 3 };
inline constexpr int kLanguageCount = 4;

// "EN", "FR", "NL", "DE".
QString LanguageCode(Language language);
// The language of an exact, upper-case code; false for any other text.
bool LanguageFromCode(const QString &code, Language *language);

// The two sections a language is applied to.
enum class Section { Main, Settings };

// A text of the tables below (UTF-8; CR LF inside for lines): an offset into
// the block of characters of its table, made when the program is built (see
// base/text_block.h), so that the tables hold no addresses.
struct TextBlocks {
    static const char *At(std::uint32_t offset);
};
using Text = base::BlockText<TextBlocks>;

// One text in the four languages.
struct Texts {
    Text text[kLanguageCount];
    QString get(Language language) const { return QString::fromUtf8(text[static_cast<int>(language)].c_str()); }
};

// How a variable's text is used.
enum class VarKind {
    Plain,
    Provider,   // holds "%1" once: the provider's short name goes there
};

struct VarRow {
    Text name;                             // the variable's name, as the field
    QString core::LangTexts::*field;
    Section section;
    VarKind kind;
    Texts texts;
};

// The placeholder of a provider text.
inline constexpr const char *kProviderMark = "%1";

// What a caption row sets.
enum class Prop {
    Caption,                // caption / text / title of the control (the window's title when control is "")
    CaptionAfterProvider,   // the provider's short name followed by the text
    ToolTip,                // tooltip text
    Tag,                    // the "Tag" property (icon keys of the owner-drawn menus)
    Item,                   // an item of a fixed drop-down list: the list is emptied and refilled
    Entry,                  // replaces the text of an existing list-box entry by position
};

// One caption of one control.
//
// Controls are found by objectName anywhere under the window whose objectName
// is `window`. An element of a control array (index >= 0 for Caption,
// CaptionAfterProvider, ToolTip and Tag rows) is the object named
// control + "_" + index, e.g. "mMonthItem_3", "imgMenu_12", "staStatus_2".
// For Item and Entry rows, index is the position in the list; a list held by
// every element of a control array (ListArrays()) is filled in each element.
struct CaptionRow {
    Text window;
    Text control;
    int index;
    Prop prop;
    Texts texts;
};

// A drop-down list that every element of a control array holds.
struct ListArray {
    const char *window;
    const char *control;
    int elements;           // elements 0 .. elements - 1
};

std::span<const VarRow> VariableRows();
// A shared text variable in one language, before any language is applied
// (the first-run wizard speaks the language chosen on its first page).
QString VariableText(QString core::LangTexts::*field, Language language);
std::span<const CaptionRow> CaptionRows();
std::span<const ListArray> ListArrays();

// The section whose run binds the window ("frmUserData" is the settings
// dialog; every other window belongs to the main section).
Section SectionOfWindow(const QString &windowName);

// The object name of element index of a control array.
QString ElementName(const QString &control, int index);

// The marks that stand for the maker's contact e-mail address and web-site
// address in texts: the texts get the addresses of the host role "MakerSite"
// when they are set, so another maker's build changes one host.
#define VONDREL_MAKER_MAIL "%MAKERMAIL%"
#define VONDREL_MAKER_SITE "%MAKERSITE%"
inline constexpr const char *kMakerMail = VONDREL_MAKER_MAIL;
inline constexpr const char *kMakerSite = VONDREL_MAKER_SITE;
// The maker's web-site address (host role "MakerSite", https unless the
// role names a scheme).
QString MakerSite();
// The maker's contact e-mail address: "support@" and the domain of the host
// role "MakerSite" (its host name without a leading "www."; an address
// literal in brackets when the host is an IP address).
QString MakerMail();

} // namespace lang
