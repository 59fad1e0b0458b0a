// The first-run wizard's own texts. The wizard sets them itself, in the
// language chosen on its first page; a language run (ApplyLanguage) never
// touches them. German shows the English texts; the consumers' association
// page reads in Dutch whatever the language.
//
// An "&" marks the access key of a caption ("&&" is a plain "&").
#pragma once

#include "lang/lang_data.h"
#include "lang/lang_source.h"

#include <QString>
#include <span>

namespace lang {

struct WizardTextRow {
    const char *control;   // the control's name
    int index;             // element of a control array, -1 for none
    LiteralTexts texts;
};

// The texts set when the provider page is shown: the provider, account and
// terms pages and the buttons' captions.
std::span<const WizardTextRow> WizardStepTexts();

// The association page's texts and its two buttons (the same in every language).
std::span<const WizardTextRow> WizardAssociationTexts();

// The captions the wizard's window carries from the start: the language
// page (one text for every language) and the terms page's headings.
std::span<const WizardTextRow> WizardFixedTexts();

// The caption of the next button on the first page.
QString WizardNextCaption();

// The caption of the next button on the last page.
QString WizardFinishCaption(Language language);

// The text as shown: access-key marks removed ("&&" stays as one "&").
QString WithoutAccessKeyMarks(const QString &caption);

} // namespace lang
