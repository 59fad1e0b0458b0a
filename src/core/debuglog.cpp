/*
 * Appends trace text to the debug log while ctx().app.DebugMode is set. Both writers check that
 * flag, pass their text through MaskSecrets and hand the result to appendToLog, which opens the
 * file anew for each call. Masking draws on the current login, password and registered secrets, so
 * a secret must be registered before text holding it is logged. The writers ignore appendToLog's
 * result, so a log that cannot be written does not stop the caller.
 */
#include "core/debuglog.h"

#include "base/codepage.h"
#include "base/values.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/settings_values.h"
#include "core/timeutils.h"
#include "core/utils.h"

#include "platform/nofollow.h"
#include "platform/regularfile.h"

#include <QDebug>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

const QString kSeparator(53, QLatin1Char('-'));
const QString kMask = QStringLiteral("********");

// The forms a secret takes in pages, requests and trace lines: as typed,
// percent-encoded (upper or lower hex, a blank as "%20" or "+"), XML-escaped
// (as in a request envelope, and as a server may echo it), and Base64 in a
// basic authorization with the login.
void addForms(QStringList &forms, const QString &secret, const QString &login) {
    // An empty secret has no form to search for, and with a login it would otherwise add the
    // Base64 of "login:".
    if (secret.isEmpty())
        return;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    QString lowerHex = encoded;
    // Lowers only the two hex digits after each "%", since the secret's own letters must keep
    // their case: "A/b" is encoded as "A%2Fb" and becomes "A%2fb". A "%" in the secret is itself
    // encoded as "%25", so each "%" found here starts an escape.
    for (qsizetype i = 0; i + 2 < lowerHex.size(); ++i) {
        if (lowerHex[i] == QLatin1Char('%')) {
            lowerHex[i + 1] = lowerHex[i + 1].toLower();
            lowerHex[i + 2] = lowerHex[i + 2].toLower();
            i += 2;
        }
    }
    QString formEncoded = encoded;
    // A "+" in the secret is already "%2B" at this point, so the new "+" signs stand for blanks
    // only: "a b" gives "a+b".
    formEncoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
    // toHtmlEscaped leaves the apostrophe as it is, so its two common XML spellings are added by
    // hand, each in its own form.
    QString xmlApos = secret.toHtmlEscaped();
    xmlApos.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    QString xmlNumeric = secret.toHtmlEscaped();
    xmlNumeric.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    QStringList all{secret, encoded, lowerHex, formEncoded, UrlEncode(secret), secret.toHtmlEscaped(), xmlApos,
                    xmlNumeric};
    if (!login.isEmpty())
        all << QString::fromLatin1((login + QLatin1Char(':') + secret).toUtf8().toBase64());
    for (const QString &form : all) {
        // Many forms coincide, as for a secret of plain letters and digits; each distinct text is
        // kept once.
        if (!form.isEmpty() && !forms.contains(form))
            forms.append(form);
    }
}

// Lines are written as given: the callers mask what may hold secrets.
bool appendToLog(const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += vb::ToWindows1252(line) + QByteArrayLiteral("\r\n");
    // A link planted at the log's path is replaced, never written through.
    const platform::OwnFolder folder = OpenDataFolder(QString(), false);
    const int fd = folder.openFile(QStringLiteral("pellor-debug.log"), O_WRONLY | O_APPEND, 0600);
    if (fd < 0) {
        // The flag lives in the shared state, so the warning appears once per context, while each
        // refused call still returns false.
        AppState &app = ctx().app;
        if (!app.DebugLogRefused && platform::StandsNotRegular(folder.fd(), QStringLiteral("pellor-debug.log"))) {
            app.DebugLogRefused = true;
            qWarning().noquote() << QStringLiteral("%1 is not a regular file: the debug log is not written")
                                        .arg(DebugLogPath());
        }
        return false;
    }
    QFile file;
    // Once this open succeeds, AutoCloseHandle makes the QFile close the descriptor; when it
    // fails, the descriptor is still ours to close.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    ::fchmod(fd, 0600);
    // QFile buffers its output, so the full count alone does not show that the bytes were handed
    // to the system; the flush must succeed too.
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

bool DebugMode() { return ctx().app.DebugMode; }

bool DebugModeFromCommandLine(const QString &commandLine) {
    return commandLine.contains(QLatin1String("/debug"), Qt::CaseSensitive);
}

QString DebugLogPath() { return DataFolder() + QStringLiteral("/pellor-debug.log"); }

void RegisterDebugSecret(const QString &secret) {
    QStringList &secrets = ctx().app.DebugSecrets;
    if (!secret.isEmpty() && !secrets.contains(secret))
        secrets.append(secret);
}

void ClearDebugSecrets() { ctx().app.DebugSecrets.clear(); }

// The forms are gathered anew on each call, so a changed login or password counts from the next
// text on.
QString MaskSecrets(const QString &text) {
    QStringList forms;
    const QString &login = ctx().settings.Login;
    addForms(forms, ctx().settings.Password, login);
    for (const QString &secret : ctx().app.DebugSecrets)
        addForms(forms, secret, login);
    if (forms.isEmpty())
        return text;
    // Longest first, so a secret inside a longer one leaves no tail behind.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // With the secrets "pass" and "pass12", replacing "pass" first would turn "pass12" into
    // "********12".
    QString out = text;
    for (const QString &form : forms)
        out.replace(form, kMask, Qt::CaseSensitive);
    return out;
}

void WriteDebugLog(const QString &text, bool trailer, bool separatorBefore) {
    if (!DebugMode())
        return;
    QStringList lines;
    if (separatorBefore)
        lines << kSeparator;
    // The time is added after masking, so a short numeric secret cannot blot out its digits.
    lines << QLatin1Char('"') + MaskSecrets(text) + QStringLiteral(" Time: ") + vb::SingleText(SecondsSinceMidnight()) +
                 QLatin1Char('"');
    // The page goes in as a single entry, keeping its own line breaks, and is masked separately
    // from the text.
    if (trailer)
        lines << kSeparator << MaskSecrets(ctx().PageBuffer);
    appendToLog(lines);
}

void WriteDebugLogLines(const QStringList &lines) {
    if (!DebugMode())
        return;
    QStringList masked;
    for (const QString &line : lines)
        masked << MaskSecrets(line);
    appendToLog(masked);
}

// A second Enter overwrites both the name and the start, so a tracer holds one procedure at a
// time.
void clsTracer::Enter(const QString &procName) {
    procName_ = procName;
    start_ = SecondsSinceMidnight();
}

} // namespace core
