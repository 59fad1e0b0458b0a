// The debug log: "pellor-debug.log" in the data folder, written only when the
// program runs with "/debug". Lines end in CR LF; the file is appended to
// over all runs, opened and closed for every call, readable by its owner
// only. Before anything is written, the account password and every
// registered secret are replaced by "********" (as typed and in their
// percent-encoded forms).
#pragma once

#include <QString>
#include <QStringList>

namespace core {

// ctx().app.DebugMode.
bool DebugMode();
// True when the command line holds "/debug" (this letter case, anywhere).
bool DebugModeFromCommandLine(const QString &commandLine);

QString DebugLogPath();

// Secrets kept out of the log besides ctx().settings.Password (for instance
// a password typed in the wizard or given on the command line).
void RegisterDebugSecret(const QString &secret);
void ClearDebugSecrets();
// text with every secret form replaced by "********".
QString MaskSecrets(const QString &text);

// Appends one entry: "\"" text " Time: " seconds since midnight "\"".
// separatorBefore writes the 53-dash separator first; trailer writes the
// separator and then ctx().PageBuffer after the entry. Nothing happens when
// DebugMode() is false; file errors lose the entry silently.
void WriteDebugLog(const QString &text, bool trailer, bool separatorBefore);

// Appends lines as given (each followed by CR LF), under the same rules.
void WriteDebugLogLines(const QStringList &lines);

// A timing scope: Enter keeps a procedure name and the time; writes nothing.
class clsTracer {
public:
    void Enter(const QString &procName);
    QString procName() const { return procName_; }
    float startTime() const { return start_; }

private:
    QString procName_;
    float start_ = 0;
};

} // namespace core
