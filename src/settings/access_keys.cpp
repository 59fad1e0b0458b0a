/*
 * Puts access-key marks into plain captions and reads them back. The caller hands the same used
 * text to a run of WithAccessKey calls, so each call passes over the characters that earlier ones
 * took. AccessKeyOf undoes the scheme by skipping the doubled ampersands that WithAccessKey writes
 * for literal ones.
 */
#include "settings/access_keys.h"

namespace settings {

QString WithAccessKey(const QString &caption, QString &used) {
    // Letters and digits that every keyboard types.
    auto usable = [&used](QChar c) {
        // The search is for the lower-case form, so used must hold lower case: after "Save" has
        // taken "s", neither "S" nor "s" is free.
        return c.unicode() < 128 && c.isLetterOrNumber() && !used.contains(c.toLower());
    };
    qsizetype chosen = -1;
    // First letters of words, then any letter or digit.
    for (qsizetype i = 0; i < caption.size() && chosen < 0; ++i) {
        const bool wordStart = i == 0 || !caption.at(i - 1).isLetterOrNumber();
        if (wordStart && usable(caption.at(i)))
            chosen = i;
    }
    for (qsizetype i = 0; i < caption.size() && chosen < 0; ++i)
        if (usable(caption.at(i)))
            chosen = i;

    QString out;
    out.reserve(caption.size() + 2);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (i == chosen)
            out.append(u'&');
        out.append(c);
        if (c == u'&')
            out.append(u'&');
    }
    if (chosen >= 0)
        used.append(caption.at(chosen).toLower());
    return out;
}

QString AccessKeyOf(const QString &caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        // A pair is a literal ampersand, so both characters are stepped over: "R&&D &Save" gives
        // "s", not "&".
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.mid(i + 1, 1).toLower();
    }
    return QString();
}

} // namespace settings
