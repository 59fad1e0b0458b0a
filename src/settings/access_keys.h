// Access keys for captions that come without them: the language texts carry
// no "&", so the dialog marks one letter of each caption itself, different
// letters for the controls that can be seen together.
#pragma once

#include <QString>
#include <QStringList>

namespace settings {

// Marks one ASCII letter or digit of caption that is not in used (compared
// without letter case), preferring the first letter of a word, and adds that
// letter to used. The caption's own "&" characters are doubled so that they show.
// A caption without a free character gets no mark. The caption's marks are
// taken off with lang::WithoutAccessKeyMarks.
QString WithAccessKey(const QString &caption, QString &used);

// The access key a marked caption gives, in lower case; "" for none.
QString AccessKeyOf(const QString &caption);

} // namespace settings
