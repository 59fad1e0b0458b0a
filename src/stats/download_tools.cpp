/*
 * Turns the statistics files of three download programs into short display texts. Each reader
 * passes its file through forEachLine, picks lines by their key and reads the numbers with
 * vb::Val; FormatKBytes and DateSerialToText then make them readable. The FlashFXP reader keeps
 * four separate fields, while the two news readers add up matching lines into one sum.
 * NewsLeecher's lines go through Base64Decode before the key test. The only state carried from
 * call to call is the last text sent, held by FlashFxpSignature.
 */
#include "stats/download_tools.h"

#include "base/codepage.h"
#include "base/values.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/unixtime.h"
#include "core/utils.h"
#include "platform/registry.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace stats {

namespace {

// Calls each line of a text file (Windows-1252, CR LF or LF ends) until
// onLine returns false; false when the file cannot be opened.
bool forEachLine(const QString &path, const std::function<bool(const QString &)> &onLine) {
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // The line feed must go first: only then is a carriage return the last character. A final
        // line without an ending passes through unchanged.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!onLine(vb::FromWindows1252(line)))
            break;
    }
    return true;
}

// From 1e15 upwards the double is printed directly, so a huge value does not overflow the cast to
// qint64.
QString wholeNumber(double value) {
    if (std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 0);
}

bool startsWithKey(const QString &line, const QString &key) { return line.startsWith(key, Qt::CaseInsensitive); }

// The Base64 value of a character code: 0-63, 64 for "=", 255 outside the
// alphabet; the table covers codes 0 to 233.
int base64Value(int code) {
    if (code >= 'A' && code <= 'Z')
        return code - 'A';
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 26;
    if (code >= '0' && code <= '9')
        return code - '0' + 52;
    if (code == '+')
        return 62;
    if (code == '/')
        return 63;
    if (code == '=')
        return 64;
    return 255;
}

constexpr int kPad = 64;

} // namespace

QString FormatKBytes(double n) {
    // The tests run from small to large and each later match overwrites the result. 1500000
    // becomes "1465 KB" first, then 1.43 rounds to "1 MB". Negative values keep "0 KB".
    QString result = QStringLiteral("0 KB");
    if (n > 1000)
        result = wholeNumber(vb::Round(n / 1024)) + QStringLiteral(" KB");
    if (n > 1000000)
        result = wholeNumber(vb::Round(n / 1024 / 1024)) + QStringLiteral(" MB");
    if (n > 1000000000)
        result = wholeNumber(vb::Round(n / 1024 / 1024 / 1024)) + QStringLiteral(" GB");
    return result;
}

QString FormatKBytes(const QString &bytes) { return FormatKBytes(vb::Val(bytes)); }

QString DateSerialToText(const QString &serial) {
    // 25569 is the serial of 01/01/1970, so serial 45292 gives 19723 days, or 1704067200 seconds.
    const double seconds = vb::Round((vb::Val(serial) - 25569) * 86400);
    if (!std::isfinite(seconds))
        return QString();
    // The bound keeps the cast to 32 bits in range; dates before 1970 are raised to 0.
    if (seconds <= std::numeric_limits<int32_t>::max())
        return core::UnixTimeToDate(static_cast<int32_t>(std::max<double>(seconds, 0)));
    // Beyond 2038: whole days on from 1970 (about 2.9e12 days reach year 9999).
    const double days = std::floor(seconds / 86400);
    // 3000000 days is more than 8200 years after 1970, so this cuts off no date up to 9999 and
    // keeps the cast below in range.
    if (days > 3e6)
        return QString();
    const QDate date = QDate(1970, 1, 1).addDays(static_cast<qint64>(days));
    if (!date.isValid() || date.year() > 9999)
        return QString();
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QString> Base64Decode(const QString &text) {
    // An empty text passes this test and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0)
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); i += 4) {
        int b[4];
        for (int k = 0; k < 4; ++k) {
            const int code = vb::Asc(text[i + k]);
            // Codes outside the table's range count as characters outside the alphabet.
            b[k] = code >= 0 && code <= 233 ? base64Value(code) : 255;
            if (b[k] == 255)
                return std::nullopt;
        }
        const bool last = i + 4 == text.size();
        // Padding only closes the text: "xx==" or "xxx=".
        if (b[0] == kPad || b[1] == kPad || (b[2] == kPad && b[3] != kPad) || ((b[2] == kPad || b[3] == kPad) && !last))
            return std::nullopt;
        // Four 6-bit values make three bytes. "TWFu" has the values 19, 22, 5, 46 and gives 19*4+1
        // = 77, 6*16+1 = 97 and 1*64+46 = 110, which is "Man".
        bytes.append(static_cast<char>((b[0] * 4 + b[1] / 16) & 0xFF));
        // Padding is limited to the last group by the check above, so continuing here also ends
        // the loop.
        if (b[2] == kPad)
            continue;
        bytes.append(static_cast<char>(((b[1] % 16) * 16 + b[2] / 4) & 0xFF));
        if (b[3] == kPad)
            continue;
        bytes.append(static_cast<char>(((b[2] % 4) * 64 + b[3]) & 0xFF));
    }
    return vb::FromWindows1252(bytes);
}

bool ReadFlashFXPStats(FlashFxpRecord &record, const QString &path) {
    const QString missing = QStringLiteral("-1");
    const FlashFxpRecord none{missing, missing, missing, missing};
    // Keys before the totals section count only when the file has none.
    FlashFxpRecord beforeTotals = none, totals = none;
    bool inTotals = false;
    const bool read = forEachLine(path, [&](const QString &line) {
        // The marker may have blanks around it, unlike the keys, which must open the line.
        if (!inTotals && line.trimmed().compare(QLatin1String("[#Total#]"), Qt::CaseInsensitive) == 0) {
            inTotals = true;
            return true;
        }
        // Once the totals section starts, values found before it are dropped, even for keys the
        // section lacks.
        FlashFxpRecord &r = inTotals ? totals : beforeTotals;
        if (startsWithKey(line, QStringLiteral("FU=")) && r.uploaded == missing)
            r.uploaded = FormatKBytes(line.mid(3));
        else if (startsWithKey(line, QStringLiteral("FD=")) && r.downloaded == missing)
            r.downloaded = FormatKBytes(line.mid(3));
        else if (startsWithKey(line, QStringLiteral("X=")) && r.fxp == missing)
            r.fxp = FormatKBytes(line.mid(2));
        else if (startsWithKey(line, QStringLiteral("LR=")) && r.since == missing)
            r.since = DateSerialToText(line.mid(3));
        const bool complete = r.uploaded != missing && r.downloaded != missing && r.fxp != missing &&
                              r.since != missing;
        // A complete set stops the reading only inside the totals section, because before it the
        // marker may still follow and replace everything.
        return !(inTotals && complete);
    });
    if (!read)
        return false;
    record = inTotals ? totals : beforeTotals;
    return true;
}

bool ReadFlashFXPStats(FlashFxpRecord &record) {
    return ReadFlashFXPStats(record, core::ctx().settings.FlashFxpPath);
}

QString GetFlashFXPText() {
    FlashFxpRecord r;
    // The result can be ignored: on failure r keeps its empty strings and the labels stand without
    // values.
    ReadFlashFXPStats(r);
    return QStringLiteral("Download: ") + r.downloaded + QStringLiteral(" / Upload: ") + r.uploaded +
           QStringLiteral(" / FxP: ") + r.fxp + QStringLiteral(" / Since: ") + r.since;
}

void FlashFxpSignature::UpdateFlashFXPStats(const std::function<void(const QString &, const QString &)> &send) {
    const QString text = GetFlashFXPText();
    if (!core::ctx().settings.flag(core::setting::PremiumFlashFxpSignature) || text == LastFlashFXPText)
        return;
    // Remembered even when send is empty, so that text is not offered again until it changes.
    // While the signature is off nothing is stored.
    LastFlashFXPText = text;
    if (send)
        send(QStringLiteral("flashfxp"), text);
}

QString GetNewsBinStats() {
    double sum = 0;
    const QString path = core::RegGetString(platform::HKEY_CURRENT_USER, QString::fromLatin1(kNewsBinKey),
                                            QString::fromLatin1(kNewsBinValue));
    const QString key = QStringLiteral("BytesDownloaded=");
    if (core::FileExistsText(path) == QLatin1String("True")) {
        forEachLine(path, [&](const QString &line) {
            // The key has 16 characters and must match in letter case here, although the removal
            // below ignores case.
            if (line.left(16) == key)
                sum += vb::Val(vb::ReplaceCI(line, key, QString()));
            return true;
        });
    }
    return QStringLiteral("NewsBin / Received: ") + FormatKBytes(sum);
}

QString GetNewsLeecherStats() {
    double sum = 0;
    // Removing the file name leaves the folder with its separator, to which the loop adds
    // 000000.dat to 000009.dat. A setting without the file name must therefore end in a separator.
    const QString folder = vb::ReplaceCI(core::ctx().settings.NewsLeecherPath, QStringLiteral("000000.dat"), QString());
    const QString key = QStringLiteral("bytesReceived\u00A7");
    for (int n = 0; n <= 9; ++n) {
        const QString file = folder + QStringLiteral("00000") + QString::number(n) + QStringLiteral(".dat");
        // A gap in the numbering is skipped; later files still count.
        if (core::FileExistsText(file) != QLatin1String("True"))
            continue;
        forEachLine(file, [&](const QString &raw) {
            // A line that is no Base64 is examined as it stands.
            const QString line = Base64Decode(raw).value_or(raw);
            if (line.left(14) == key)
                sum += vb::Val(vb::ReplaceCI(line, key, QString()));
            return true;
        });
    }
    return QStringLiteral("NewsLeecher / Received: ") + FormatKBytes(sum);
}

} // namespace stats
