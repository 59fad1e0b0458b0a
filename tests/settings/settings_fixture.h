// A machine for the settings dialog: its own store, data folder and a fixture
// system tree with two fixed drives (C: "System" at /, D: "Data" at /data),
// the language applied, and helpers that answer the dialog's modal boxes and
// record every write to the store in order.
#pragma once

#include "core/context.h"
#include "core/regkeys.h"
#include "lang/language.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"
#include "settings/frmuserdata.h"
#include "stats/disk_fixture.h"
#include "ui/velnorbutton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace settingstest {

// Every insert and update of the store's table, in the order they happen,
// recorded by triggers inside the store file itself.
class WriteJournal {
public:
    struct Write {
        QString hive, key, name, data;
    };

    explicit WriteJournal(const QString &path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("journal: open");
        exec("CREATE TABLE IF NOT EXISTS journal(seq INTEGER PRIMARY KEY AUTOINCREMENT, hive TEXT, key TEXT, "
             "name TEXT, data TEXT)");
        exec("CREATE TRIGGER IF NOT EXISTS journal_insert AFTER INSERT ON registry BEGIN "
             "INSERT INTO journal(hive, key, name, data) VALUES(new.hive, new.key, new.name, new.data); END");
        exec("CREATE TRIGGER IF NOT EXISTS journal_update AFTER UPDATE ON registry BEGIN "
             "INSERT INTO journal(hive, key, name, data) VALUES(new.hive, new.key, new.name, new.data); END");
    }
    ~WriteJournal() { sqlite3_close(db_); }
    WriteJournal(const WriteJournal &) = delete;
    WriteJournal &operator=(const WriteJournal &) = delete;

    void clear() { exec("DELETE FROM journal"); }

    std::vector<Write> writes() const {
        std::vector<Write> out;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT hive, key, name, data FROM journal ORDER BY seq", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            auto text = [st](int col) {
                return QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(st, col)),
                                         sqlite3_column_bytes(st, col));
            };
            out.push_back({text(0), text(1), text(2), text(3)});
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    void exec(const char *sql) {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("journal: " + message);
        }
    }
    sqlite3 *db_ = nullptr;
};

// Answers modal windows as they come up: each handler gets the modal widget
// and returns true once it has closed it.
class ModalAnswerer {
public:
    using Handler = std::function<bool(QWidget *)>;
    ModalAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || handlers_.empty())
                return;
            if (handlers_.front()(modal))
                handlers_.erase(handlers_.begin());
        });
        timer_.start();
    }
    void add(Handler h) { handlers_.push_back(std::move(h)); }
    bool done() const { return handlers_.empty(); }
    // The next `count` message boxes are noted in texts and closed.
    void noteMessageBoxes(QStringList *texts, int count = 8) {
        for (int i = 0; i < count; ++i)
            add([texts](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box)
                    return false;
                *texts << box->text();
                box->accept();
                return true;
            });
    }

private:
    QTimer timer_;
    std::vector<Handler> handlers_;
};

class DialogMachine {
public:
    DialogMachine() {
        machine_.addDisk("sda", {"sda1"});
        machine_.addDisk("sdb", {"sdb1"});
        machine_.label("System", "sda1");
        machine_.label("Data", "sdb1");
        machine_.setMounts(disktest::DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                           disktest::DiskMachine::mountLine(28, "8:17", "/data", "ext4", "/dev/sdb1"));
        machine_.setSpace("/", disktest::MB(1000), disktest::MB(400));
        machine_.setSpace("/data", disktest::MB(2000), disktest::MB(1000));
        mainwindow::forms().endProcess = [](int) {};
        settings::InstallSettingsCommand();
        lang::ApplyLanguage(false, QString());
    }

    core::Context &context() { return machine_.context(); }
    QString storePath() { return machine_.env().registryPath(); }

    // Stores a value as the program does.
    static void store(const QString &name, const QString &value, const QString &section = QStringLiteral("-1")) {
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
    }
    static QString stored(const QString &name, const QString &section = QStringLiteral("-1")) {
        return core::GetRegSetting(name, section);
    }

    // The main window's settings command.
    settings::frmUserData *open() {
        settings::mOptionsSettings_Click();
        return settings::UserDataForm();
    }
    // Lets an unloaded dialog go.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static void visit(settings::frmUserData *form, const QString &key) {
        form->Tree_NodeClick(form->NodeOfKey(key));
    }

private:
    disktest::DiskMachine machine_;
};

// The named control that holds the focus (an editable list's text field
// stands for its list).
inline QString FocusName(QWidget *form) {
    QWidget *w = QApplication::focusWidget();
    while (w && w != form && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

// Where the dialog shows its pages: at the designed 2520 twips (168 pixels),
// or further right when the tree needs more room, 8 pixels right of it.
inline int PageColumn(const settings::frmUserData *form) {
    return std::max(settings::frmUserData::kPageLeftTwips / 15, form->Tree->geometry().right() + 1 + 8);
}

// The caption a control shows, whatever its kind.
inline QString CaptionOf(QWidget *w) {
    if (auto *b = qobject_cast<ui::VelnorButton *>(w))
        return b->Caption();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    return QString();
}

} // namespace settingstest
