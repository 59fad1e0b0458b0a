// Applying a language: the stored code, the shared text variables and the
// captions of the bound windows.
#pragma once

#include "lang/lang_data.h"

#include <QString>

namespace lang {

// Applies a language to a section: "" (the main section: the main window and
// the windows it owns, and the 146 main texts) or "Settings" (the settings
// dialog and the 22 page names). The code is stored first as the root value
// "Language"; any other section stores the code and does nothing else.
void ApplyLanguageTo(Language language, const QString &section);
void ApplyLanguageEN(const QString &section);
void ApplyLanguageFR(const QString &section);
void ApplyLanguageNL(const QString &section);
void ApplyLanguageDE(const QString &section);

// Applies the stored language to a section and checks its item of the main
// window's language menu (mOptionsLanguageSelect_0 to _3). A stored code that
// is none of "EN", "FR", "NL", "DE" applies English. With refresh the main
// window's owner-drawn menu is detached before and attached again after.
void ApplyLanguage(bool refresh, const QString &section);

// The texts that name the provider, composed from the provider's short name
// of this moment (ctx().settings.ProviderShortName) in the language applied
// last; empty before any language was applied.
QString StatusAccessingServerText();
QString ServerUnreachableText();
QString SiteErrorText();

// pattern with its one "%1" replaced by provider (no other mark is read).
QString ComposeProviderText(const QString &pattern, const QString &provider);

} // namespace lang
