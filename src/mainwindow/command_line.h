// The command line as the program reads it: its arguments joined by single
// blanks, with "/firstrun", "/debug" and a one-off account.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mainwindow {

struct CommandLineAccount {
    QString ProviderKey;   // the identifier with its first letter in upper case
    QString Login;
    QString Password;
    int passwordOffset = 0; // where the password starts in the command line
};

// The first words the command line accepts (every provider with a site,
// and "tiscali"), exact lower case.
const QStringList &AccountIdentifiers();

// A command line of at least 4 characters split at blanks into at most three
// parts (the third takes the rest); exactly three parts and a known first word
// make an account.
std::optional<CommandLineAccount> ParseCommandLineAccount(const QString &commandLine);

// Overwrites, in the process's own argument memory, every character of the
// arguments that carry the password of an account command line (so it no
// longer shows in the process list). argv[1..argc-1] joined by blanks must be
// the command line that was parsed.
void BlankPasswordArguments(int argc, char **argv, const QString &commandLine);

} // namespace mainwindow
