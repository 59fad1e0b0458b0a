/*
 * Finds the program that handles text/html and starts it with an address. LookUpBrowser() asks
 * xdg-mime for the handler's id, finds and reads its desktop entry, splits the Exec value and
 * resolves the program. The argument list is built once with a mark where the address belongs and
 * kept in the application state with the path and the lookup code. OpenUrlInBrowser() then only
 * swaps the mark for the address and starts the program detached, passing a list of arguments and
 * no command line.
 */
#include "ui/defaultbrowser.h"

#include "core/context.h"
#include "core/debuglog.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace ui {

namespace {

// Stands for the address in a cached argument list; no desktop entry can
// hold it, as entries are text without NUL.
QString AddressMark() { return QChar(0) + QStringLiteral("address") + QChar(0); }

// String values as ReadEntry() leaves them: general escapes are resolved, but quotes and field
// codes in exec are still there for SplitExec() and BrowserArguments().
struct DesktopEntry {
    QString exec;
    QString icon;
    QString name;
};

// The general escapes of a desktop entry's string values.
QString UnescapeValue(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            // An unknown escape keeps its backslash, because SplitExec() has its own escapes to
            // read afterwards: \" must reach it unchanged. A literal backslash inside quotes is
            // thus written as four in the file, two after this step and one after the split.
            out += QLatin1Char('\\');
            out += n;
            break;
        }
    }
    return out;
}

std::optional<DesktopEntry> ReadEntry(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    bool inGroup = false;
    DesktopEntry entry;
    bool hasExec = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Any other group header ends the group, so an Exec key in a later action group cannot
            // replace the main one.
            inGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        // Splits at the first equals sign only: "Exec=app --mode=x" gives the value "app
        // --mode=x".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Trimming comes before unescaping, so blanks written as \s at either end of a value
        // survive.
        const QString value = UnescapeValue(line.mid(eq + 1).trimmed());
        // Keys are compared whole, so a translated key such as Name[de] is passed over. If a key
        // is repeated, the last one counts.
        if (key == QLatin1String("Exec")) {
            entry.exec = value;
            hasExec = true;
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value;
        } else if (key == QLatin1String("Name")) {
            entry.name = value;
        }
    }
    // An Exec key with an empty value still counts as an entry here; callers notice it when the
    // split yields no words.
    if (!hasExec)
        return std::nullopt;
    return entry;
}

// Splits an Exec value into words: blanks separate, double quotes group,
// and inside quotes a backslash takes the next character as it is.
QStringList SplitExec(const QString &exec) {
    QStringList words;
    QString word;
    // inWord is kept apart from the word's text so that an empty quoted argument is not lost: app
    // "" x gives three words, the second empty. Quotes may also start inside a word, so a"b c"d is
    // the single word ab cd.
    bool inWord = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('\\') && i + 1 < exec.size())
            word += exec.at(++i);
        else
            word += c;
    }
    // Also takes the last word when its closing quote is missing; it then holds the rest of the
    // value, blanks included.
    if (inWord)
        words << word;
    return words;
}

bool IsAddressCode(const QString &arg) {
    return arg == QLatin1String("%u") || arg == QLatin1String("%U") || arg == QLatin1String("%f") ||
           arg == QLatin1String("%F");
}

// Expands the field codes inside one word: "%%" is "%", the address codes
// become the address, the other codes go.
QString ExpandInside(const QString &arg, const QString &url, bool &usedAddress) {
    // usedAddress is shared by all words of one command, so the address goes in once: with it
    // still false, --url=%u becomes --url= and the address, and a later %u inside a word adds
    // nothing. The inserted address is not scanned again, so a %20 in it stays.
    QString out;
    for (int i = 0; i < arg.size(); ++i) {
        const QChar c = arg.at(i);
        if (c != QLatin1Char('%') || i + 1 >= arg.size()) {
            out += c;
            continue;
        }
        const QChar code = arg.at(++i);
        if (code == QLatin1Char('%')) {
            out += QLatin1Char('%');
        } else if (QStringLiteral("uUfF").contains(code)) {
            if (!usedAddress)
                out += url;
            usedAddress = true;
        }
    }
    return out;
}

// A variable that is set but empty counts as unset, here and in DataDirs().
QString DataHome() {
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return v.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : v;
}

QStringList DataDirs() {
    QString v = qEnvironmentVariable("XDG_DATA_DIRS");
    if (v.isEmpty())
        v = QStringLiteral("/usr/local/share:/usr/share");
    QStringList dirs;
    for (const QString &d : v.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d;
    return dirs;
}

// The desktop file id of the text/html handler, asked from xdg-mime.
QString DefaultHtmlHandler() {
    // Blocks the caller until xdg-mime answers: up to 5 seconds to start, 10 to finish and 1 more
    // after a kill, 16 in all. An empty result covers a failure as well as a missing handler.
    QProcess p;
    p.setProgram(QStringLiteral("xdg-mime"));
    p.setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(5000))
        return QString();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Keeps the first id of the first line: "a.desktop;b.desktop" gives "a.desktop".
    out = out.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed();
    return out;
}

QString ResolveProgram(const QString &program) {
    if (program.isEmpty())
        return QString();
    // A name with a slash is taken as a path and must be an executable file; a bare name is
    // searched for in PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

struct Lookup {
    QString path;
    QStringList arguments;
    // The starting value serves the first early return of LookUpBrowser(); each later stage that
    // fails sets its own code, and the path stays empty in all of them.
    long code = kBrowserNoAssociation;
};

Lookup LookUpBrowser() {
    Lookup result;
    const QString id = DefaultHtmlHandler();
    if (id.isEmpty())
        return result;
    const QString file = FindDesktopEntry(id);
    const std::optional<DesktopEntry> entry = file.isEmpty() ? std::nullopt : ReadEntry(file);
    if (!entry) {
        result.code = kBrowserNoEntry;
        return result;
    }
    const QStringList words = SplitExec(entry->exec);
    const QString program = words.isEmpty() ? QString() : ResolveProgram(words.first());
    if (program.isEmpty()) {
        result.code = kBrowserNoProgram;
        return result;
    }
    result.path = program;
    // The program word is left off, and the mark stands in for the address so that one cached list
    // serves every address opened later.
    result.arguments = BrowserArguments(words.mid(1), AddressMark(), entry->icon, entry->name, file);
    result.code = kBrowserFound;
    return result;
}

} // namespace

std::optional<DesktopCommand> ReadDesktopEntryCommand(const QString &file) {
    const std::optional<DesktopEntry> entry = ReadEntry(file);
    if (!entry)
        return std::nullopt;
    const QStringList words = SplitExec(entry->exec);
    if (words.isEmpty())
        return std::nullopt;
    // The program is given as written, not resolved to a path as in LookUpBrowser().
    return DesktopCommand{words.first(), words.mid(1)};
}

QStringList BrowserArguments(const QStringList &templ, const QString &url, const QString &icon,
                             const QString &name, const QString &entryFile) {
    QStringList out;
    bool usedAddress = false;
    for (const QString &arg : templ) {
        if (IsAddressCode(arg)) {
            if (!usedAddress)
                out << url;
            usedAddress = true;
        } else if (arg == QLatin1String("%i")) {
            // Adds two separate arguments, the option and its value, or none when the entry has no
            // icon.
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
        } else if (arg == QLatin1String("%c")) {
            out << name;
        } else if (arg == QLatin1String("%k")) {
            out << entryFile;
        } else {
            out << ExpandInside(arg, url, usedAddress);
        }
    }
    // With the address A, both "--new %u" and plain "--new" end up as --new and A.
    if (!usedAddress)
        out << url;
    return out;
}

QString FindDesktopEntry(const QString &desktopId) {
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) || desktopId.contains(QChar(0)) ||
        desktopId.startsWith(QLatin1Char('.')) || !desktopId.endsWith(QLatin1String(".desktop")))
        return QString();
    QStringList dirs{DataHome()};
    dirs << DataDirs();
    // "vendor-name.desktop" may live as "vendor/name.desktop".
    QStringList candidates{desktopId};
    QString sub = desktopId;
    // Dashes turn into slashes from the left and earlier ones stay turned: a-b-c.desktop also
    // tries a/b-c.desktop and a/b/c.desktop. A dash in first place ends the loop at once, so no
    // candidate starts with a slash.
    for (qsizetype i = sub.indexOf(QLatin1Char('-')); i > 0; i = sub.indexOf(QLatin1Char('-'), i + 1)) {
        sub[i] = QLatin1Char('/');
        candidates << sub;
    }
    // Folders form the outer loop, so the user's data folder wins over the system ones whichever
    // form of the name matches.
    for (const QString &dir : dirs) {
        for (const QString &name : candidates) {
            const QString path = dir + QStringLiteral("/applications/") + name;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

QString FindDefaultBrowser(long &code) {
    core::AppState &app = core::ctx().app;
    // A failed lookup leaves an empty path, so the next call asks again and a browser installed
    // meanwhile is found. The three fields are set together, as the arguments belong to that path
    // only.
    if (app.BrowserPath.size() < 4) {
        const Lookup found = LookUpBrowser();
        app.BrowserPath = found.path;
        app.BrowserArgs = found.arguments;
        app.BrowserCode = found.code;
    }
    code = app.BrowserCode;
    return app.BrowserPath;
}

bool OpenUrlInBrowser(const QString &url) {
    long code = 0;
    const QString path = FindDefaultBrowser(code);
    core::WriteDebugLog(QStringLiteral("Browser: ") + path, true, true);
    const QString mark = AddressMark();
    QStringList args;
    // arg is a copy on purpose: replace() changes it in place, and the cached list must keep its
    // mark for the next address.
    for (QString arg : core::ctx().app.BrowserArgs)
        args << arg.replace(mark, url);
    // Codes 2, 3 and 31 stop here before a start is tried; a found browser that fails to start
    // ends in the same message.
    if (code >= 32 && QProcess::startDetached(path, args))
        return true;
    // A link that does nothing would leave the user guessing.
    if (core::StatusSink *status = core::ctx().status)
        status->SetStatusText(core::ctx().texts.TxtNoBrowserFound);
    return false;
}

} // namespace ui
