/*
 * Finds a one-off account in the joined command line and blanks its password in the argument
 * memory. Both steps share one parser: the offset it records tells BlankPasswordArguments where
 * the password begins.
 */
#include "mainwindow/command_line.h"

#include "core/provider_catalogue.h"

#include <cstring>

namespace mainwindow {

const QStringList &AccountIdentifiers() {
    static const QStringList ids = core::CommandLineIds();
    return ids;
}

std::optional<CommandLineAccount> ParseCommandLineAccount(const QString &commandLine) {
    if (commandLine.size() < 4)
        return std::nullopt;
    // "tiscali joe my pass" has its first two blanks at 7 and 11: the login is "joe", the password
    // "my pass" from offset 12, and the key "Tiscali".
    const qsizetype first = commandLine.indexOf(u' ');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = commandLine.indexOf(u' ', first + 1);
    if (second < 0)
        return std::nullopt;
    const QString id = commandLine.left(first);
    if (!AccountIdentifiers().contains(id))
        return std::nullopt;
    CommandLineAccount a;
    a.ProviderKey = id.left(1).toUpper() + id.mid(1);
    a.Login = commandLine.mid(first + 1, second - first - 1);
    a.Password = commandLine.mid(second + 1);
    a.passwordOffset = static_cast<int>(second + 1);
    return a;
}

void BlankPasswordArguments(int argc, char **argv, const QString &commandLine) {
    const auto account = ParseCommandLineAccount(commandLine);
    if (!account || argc < 2)
        return;
    // Walk the arguments in their joined form, in bytes of the local encoding.
    const qsizetype start = commandLine.left(account->passwordOffset).toLocal8Bit().size();
    // offset is the place of argv[i] in the joined line, counted in bytes like start. Each
    // argument adds its length plus one for the joining blank.
    qsizetype offset = 0;
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        const qsizetype len = static_cast<qsizetype>(std::strlen(arg));
        for (qsizetype j = 0; j < len; ++j)
            if (offset + j >= start)
                arg[j] = ' ';
        offset += len + 1;
    }
}

} // namespace mainwindow
