// The update window against a loopback HTTPS server standing in for the
// program's own server (trusted through the test authority): what the
// user's choices do, the files fetched into the update folder, the files
// offered to the desktop's handler (a fake opener on PATH), the end of the
// program, and the lists and transfers that are refused.
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "nettools/frmupdate.h"
#include "nettools/update_service.h"
#include "platform/inet.h"
#include "support/hostile.h"
#include "support/httpserver.h"
#include "support/processes.h"
#include "support/streamserver.h"
#include "support/tempenv.h"
#include "ui/fakebrowser.h"
#include "ui/velnorbutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace nettools;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Takes the update window through whole updates against a local server. A test serves an action
// list at /update/true.php and files under /files/, then install() confirms the first choice and
// returns when the update has ended. Meanwhile BoxAnswerer answers the message boxes from a timer,
// scripts stand in for the opener and the browser, and EndProgram only counts. The outcome is read
// from the server's journal, the update folder, the saved settings, the button's Tag and that
// count. The last test calls the list and name parsing directly, without a window.
QString md5Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// lstat looks at a link itself and not at its target. The mask drops the file type and keeps the
// permission bits; a missing file gives 0, which matches no mode expected here.
unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A missing file also reads as empty, so only a comparison with some content proves that the file
// exists.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every message box the window opens: records "title|text", and
// answers a question by the next word of `answers` ("No" when none is left).
struct BoxAnswerer {
    QStringList boxes;
    // Used up from the front, one for each question. Set it before install(), because the boxes
    // are answered while that call is still running.
    QList<bool> answers;
    QTimer timer;
    BoxAnswerer() {
        // An open message box blocks the code that opened it but keeps events running, so a timer
        // can still find and answer it.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box may still be the active one at the next tick. The mark keeps it from being
            // recorded and answered twice.
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            boxes << box->windowTitle() + "|" + box->text();
            // A Yes button tells a question from a plain notice.
            if (box->button(QMessageBox::Yes)) {
                // The check for empty comes first because takeFirst needs at least one element.
                const bool sayYes = !answers.isEmpty() && answers.takeFirst();
                box->button(sayYes ? QMessageBox::Yes : QMessageBox::No)->click();
            } else {
                box->accept();
            }
        });
        timer.start(10);
    }
    QStringList titles() const {
        QStringList out;
        for (const QString &b : boxes)
            out << b.section('|', 0, 0);
        return out;
    }
};

// A user with a store and data folder, the server, a fake desktop (browser
// and opener) and the window, with a plain window as the main window.
class UpdateWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        // Has to be set before the first request, so that the test server's certificate is
        // accepted.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        core::SaveRegSetting("Server", server.hostPort(), "Hosts");
        core::SaveRegSetting("MakerSite", "maker.test:8443", "Hosts");
        lang::ApplyLanguageTo(lang::Language::EN, QString());
        // The opener records its arguments, each ended by a NUL.
        fakebrowser::FakeDesktop::writeFile(desktop.root() + "/bin/xdg-open",
                                            "#!/bin/sh\n"
                                            ": > \"$FAKE_OPENER_LOG.part\"\n"
                                            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$FAKE_OPENER_LOG.part\"; done\n"
                                            "mv \"$FAKE_OPENER_LOG.part\" \"$FAKE_OPENER_LOG\"\n",
                                            true);
        // The script reads this variable when it runs. It collects the arguments in a .part file
        // and renames that at the end, so the log only appears once it is complete.
        env.setEnv("FAKE_OPENER_LOG", openerLog());
        // Starts disabled, so that a test can see the update window enable it again when it
        // closes.
        mainWindow.setEnabled(false);
        window.SetMainWindow(&mainWindow);
        // Counts the request to end; the test process itself keeps running.
        window.EndProgram = [this] { ++ends; };
        serveFile("setup.bin", setupFile);
        serveFile("notes.txt", "release notes\n");
    }

    void serveFile(const QByteArray &name, const QByteArray &bytes, int delayMs = 0) {
        HttpResponse r = HttpResponse::text(bytes, "application/octet-stream");
        r.delayMs = delayMs;
        server.route("GET", "/files/" + name, r);
    }
    QString fileUrl(const QString &tail) const { return server.baseUrl() + "/files/" + tail; }
    QString action(const QString &type, const QString &name, const QString &url, const QByteArray &bytes,
                   const QString &parameters = QString()) const {
        // The five fields are the letters for what to do, the name, the address, the parameters
        // and the digest. The digest is taken from the bytes passed in, not from what the server
        // sends.
        return "<action>" + type + ";" + name + ";" + url + ";" + parameters + ";" + md5Of(bytes) + "</action>";
    }
    // The list has one fixed address, so a later call replaces the earlier list. The tests that
    // loop over cases rely on this.
    void serveList(const QString &list) { server.route("GET", "/update/true.php", HttpResponse::text(list.toUtf8())); }

    // The user confirms "Download and install it".
    void install() {
        // Puts the window back to its first state, with the button's Tag at OK, so install() can
        // be called again after an update that has finished or failed.
        window.ActivateForm(false);
        window.cmbUpdate->setCurrentIndex(0);
        // Runs the whole update before it returns. The checks that follow install() depend on
        // that.
        window.cmdOK_Click();
    }

    QString folder() const { return env.dataFolder() + "/Update"; }
    QStringList folderFiles() const {
        // Hidden files are included so that a leftover partial file would be seen. A folder that
        // does not exist gives an empty list.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Counts only files asked for; the request for the action list is left out.
    qsizetype fileRequests() const {
        qsizetype n = 0;
        for (const HttpRequest &r : server.journal())
            n += r.path.startsWith("/files/") ? 1 : 0;
        return n;
    }
    QString openerLog() const { return env.root() + "/opener-args"; }
    // The opener's arguments; nothing when it did not run within the time.
    std::optional<QStringList> openerArguments(int timeoutMs) {
        // Returns as soon as the log appears. Where no run is expected, the whole time is spent
        // waiting, which is why those calls pass a short one.
        if (!QTest::qWaitFor([&] { return QFile::exists(openerLog()); }, timeoutMs))
            return std::nullopt;
        QStringList args;
        for (const QByteArray &part : readFile(openerLog()).split('\0'))
            args << QString::fromUtf8(part);
        // Each argument ends with a NUL, so splitting leaves an empty piece after the last one:
        // two arguments give three pieces.
        args.removeLast();
        // Removed so that the next call waits for a new run instead of reading this one again.
        QFile::remove(openerLog());
        return args;
    }
    // A setting that was never saved comes back empty, which is how the tests see that a choice
    // left no trace.
    QString root(const char *name) const { return core::GetRegSetting(QString::fromLatin1(name), "-1"); }

    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    fakebrowser::FakeDesktop desktop{env};
    // The argument asks for TLS; the servers that tests create without it speak plain http.
    HttpServer server{true};
    // The length is 16 characters of text plus three control bytes, 19 in all, and 500 copies make
    // 9500 bytes. The control bytes would show a transfer that treats the file as text.
    QByteArray setupFile = QByteArray("installer bytes \x01\x02\x03", 19).repeated(500);
    QWidget mainWindow;
    // Declared after the context and the server, so it is destroyed while both still exist.
    frmUpdate window;
    BoxAnswerer answerer;
    int ends = 0;
};

} // namespace

TEST_F(UpdateWindowTest, TheWindowWaitsForTheUserAndFetchesNothing) {
    for (const char *autoInstall : {"1", "0"}) {
        SCOPED_TRACE(autoInstall);
        // Neither value may start a download: the state expected below is the same for both.
        core::ctx().settings.AutoInstall = autoInstall;
        for (bool fromMenu : {false, true}) {
            window.show();
            window.ActivateForm(fromMenu);
            // What the window would start on its own has fallen due.
            ASSERT_TRUE(testsupport::RunTimersDueWithin(50));
            EXPECT_EQ(window.Tag(), "OK");
            EXPECT_EQ(window.cmdOK->Caption(), "OK");
            EXPECT_EQ(window.cmbUpdate->currentIndex(), 0);
            EXPECT_TRUE(window.cmbUpdate->isVisible());
            EXPECT_EQ(window.lblUpdate[0]->text(), core::ctx().texts.TxtNewVersionAvailable);
            EXPECT_EQ(window.windowTitle(), "Vondrel Update...");
        }
    }
    // Holds for all four rounds together, two settings times two ways of opening the window.
    EXPECT_TRUE(server.journal().isEmpty());
    EXPECT_TRUE(root("Wait7Days").isEmpty());
    EXPECT_TRUE(root("LastUpdateInstalled").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(UpdateWindowTest, InstallFetchesTheFilesPrivatelyIntoTheUpdateFolder) {
    // Capital and small letters mean the same action, so both files are fetched.
    serveList(action("G", "setup.bin", fileUrl("setup.bin"), setupFile) +
              action("g", "notes.txt", fileUrl("notes.txt"), "release notes\n") + "</vondrel>");
    // The saved time has whole seconds only: 10:00:05.7 is stored as 10:00:05, which would lie
    // before a start taken at 10:00:05.3. One second less allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    install();
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join("\n").toStdString();
    EXPECT_EQ(readFile(folder() + "/setup.bin"), setupFile);
    EXPECT_EQ(readFile(folder() + "/notes.txt"), "release notes\n");
    // Folder and files are open to their owner alone.
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(folder() + "/setup.bin"), 0600u);
    EXPECT_EQ(modeOf(folder() + "/notes.txt"), 0600u);
    EXPECT_EQ(folderFiles(), QStringList({"notes.txt", "setup.bin"}));
    // Everything came over TLS from the one server.
    EXPECT_EQ(server.journal().size(), 3);
    // The confirmation is remembered as date and time.
    EXPECT_EQ(root("Wait7Days"), "0");
    const QDateTime installed = QDateTime::fromString(root("LastUpdateInstalled"), Qt::ISODate);
    EXPECT_TRUE(installed.isValid() && installed >= before) << root("LastUpdateInstalled").toStdString();
    // The end names the folder; the button closes the window.
    EXPECT_EQ(window.Tag(), "Finish");
    EXPECT_TRUE(window.lblUpdate[0]->text().startsWith(core::ctx().texts.TxtUpdateFilesKept));
    EXPECT_TRUE(window.lblUpdate[0]->text().contains(folder()));
    EXPECT_TRUE(window.lblUpdate[1]->text().isEmpty());
    EXPECT_FALSE(window.cmbUpdate->isVisible());
    window.show();
    window.cmdOK_Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(ends, 0);
    // Neither action carries an R, so the opener must not have run.
    EXPECT_FALSE(openerArguments(300));
}

TEST_F(UpdateWindowTest, AFileToRunIsOpenedOnlyOnTheUsersWord) {
    // The server's parameters never reach the opener; a preamble with an
    // "e" in it is no action.
    serveList("Here are the updates\r\n" +
              action("GR", "setup.bin", fileUrl("setup.bin"), setupFile, "--silent /S") + "</vondrel>");
    const QString path = folder() + "/setup.bin";

    // With No the file has been fetched but is not opened, and the update still finishes in the
    // normal way.
    answerer.answers = {false};
    install();
    ASSERT_EQ(answerer.boxes.size(), 1);
    EXPECT_TRUE(answerer.boxes[0].contains(path)) << answerer.boxes[0].toStdString();
    EXPECT_TRUE(answerer.boxes[0].startsWith("Vondrel Update...|"));
    EXPECT_FALSE(openerArguments(500));
    EXPECT_EQ(window.Tag(), "Finish");
    EXPECT_EQ(ends, 0);

    answerer.answers = {true};
    install();
    const auto args = openerArguments(10000);
    ASSERT_TRUE(args);
    // The path is the only argument; the --silent /S from the list is left out.
    EXPECT_EQ(*args, QStringList({path}));
    EXPECT_EQ(window.Tag(), "Finish");
    EXPECT_EQ(ends, 0);
}

TEST_F(UpdateWindowTest, TheEndComesOnlyAfterAFileWasOpened) {
    struct Case {
        const char *name;
        QString list;
        QList<bool> answers;
        int ends;
    };
    // The program ends only if the list holds an E and a file was really opened. Refusing the
    // question cancels the end as well, and an E without an R does nothing. The order of the
    // letters does not matter, as ERG shows.
    const Case cases[] = {
        {"run confirmed, then end", action("GR", "setup.bin", fileUrl("setup.bin"), setupFile) +
                                        action("E", "", "", "") + "</vondrel>",
         {true}, 1},
        {"run and end in one action, confirmed", action("ERG", "setup.bin", fileUrl("setup.bin"), setupFile) + "</vondrel>",
         {true}, 1},
        {"run refused", action("GR", "setup.bin", fileUrl("setup.bin"), setupFile) + action("E", "", "", "") +
                            "</vondrel>",
         {false}, 0},
        {"end without a file to run", action("GE", "setup.bin", fileUrl("setup.bin"), setupFile) + "</vondrel>", {}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ends = 0;
        serveList(k.list);
        answerer.answers = k.answers;
        install();
        EXPECT_EQ(ends, k.ends);
        EXPECT_EQ(openerArguments(k.ends ? 10000 : 300).has_value(), k.ends == 1);
        // After an end the button keeps the Tag it had during the update; otherwise it moves on to
        // Finish.
        EXPECT_EQ(window.Tag(), k.ends ? "Cancel" : "Finish");
        // A second press of the button ends nothing more.
        if (k.ends) {
            window.cmdOK_Click();
            EXPECT_EQ(ends, 1);
        }
    }
}

TEST_F(UpdateWindowTest, CancelDuringTheUpdateEndsTheProgram) {
    // The answer is held back for three seconds, so the click arrives while this transfer is still
    // open.
    serveFile("slow.bin", setupFile, 3000);
    serveList(action("G", "slow.bin", fileUrl("slow.bin"), setupFile) +
              action("G", "setup.bin", fileUrl("setup.bin"), setupFile) + "</vondrel>");
    // The click is posted to the event loop instead of being made inside the server's signal. The
    // Tag is checked to make sure that the button means Cancel at that moment.
    QObject::connect(&server, &HttpServer::requestReceived, &window, [this] {
        if (server.journal().last().path == "/files/slow.bin" && window.Tag() == "Cancel")
            QTimer::singleShot(0, &window, [this] { window.cmdOK_Click(); });
    });
    install();
    EXPECT_EQ(ends, 1);
    // Only slow.bin was asked for; the second action never started.
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(",").toStdString();
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join("\n").toStdString();
}

TEST_F(UpdateWindowTest, AFileToReplaceStaysInTheUpdateFolder) {
    // The program's own file by name: the fetched file does not take its place.
    const QString program = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(program).fileName();
    const QByteArray programBytes = readFile(program);
    const QString programDigest = md5Of(programBytes);
    // Compared again at the end, so a backup copy or a renamed file beside the program would be
    // noticed too.
    const QStringList programFolder = QDir(QFileInfo(program).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden);
    const QByteArray replacement = "not the program";
    serveFile(name.toUtf8(), replacement);
    // The D asks for a replacement. The file is fetched as usual and then simply stays in the
    // update folder.
    serveList(action("GD", name, fileUrl(name), replacement) + "</vondrel>");
    install();
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join("\n").toStdString();
    EXPECT_EQ(window.Tag(), "Finish");
    EXPECT_EQ(readFile(folder() + "/" + name), replacement);
    EXPECT_EQ(md5Of(readFile(program)), programDigest);
    EXPECT_EQ(QDir(QFileInfo(program).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden), programFolder);
}

TEST_F(UpdateWindowTest, ListsThatBreakTheRulesFetchNothing) {
    // A correct fetch that stands at the front of many of the lists. It is not requested either,
    // which shows that the whole list is checked before the first transfer starts.
    const QString g = action("G", "setup.bin", fileUrl("setup.bin"), setupFile);
    const QString md5 = md5Of(setupFile);
    // Puts the name under test at the end of the address, where the window takes the file name
    // from.
    auto get = [&](const QString &tail) { return "<action>GR;x;" + fileUrl(tail) + ";;" + md5 + "</action>"; };
    // Here the name under test stands in the name field of an action that runs a file, after a
    // fetch that is correct.
    auto run = [&](const QString &file) { return g + "<action>R;" + file + ";;;</action>"; };
    testsupport::HttpServer plain;
    struct Case {
        const char *name;
        QString list;
    };
    const Case cases[] = {
        {"trailing CR LF", g + "</vondrel>\r\n"},
        {"trailing LF", g + "</vondrel>\n"},
        {"text after the last action", g + "x</vondrel>"},
        {"upper-case end mark", g + "</VONDREL>"},
        {"no end mark", g},
        {"four fields", "<action>G;setup.bin;" + fileUrl("setup.bin") + ";" + md5 + "</action></vondrel>"},
        {"six fields", "<action>G;setup.bin;" + fileUrl("setup.bin") + ";;" + md5 + ";</action></vondrel>"},
        {"a short action after a whole one", g + "<action>R;setup.bin</action></vondrel>"},
        {"a piece without its opening mark", g + "G;setup.bin;" + fileUrl("setup.bin") + ";;" + md5 + "</action></vondrel>"},
        {"url name empty", get("") + "</vondrel>"},
        {"url name ..", get("..") + "</vondrel>"},
        {"url name encoded ..", get("%2E%2E") + "</vondrel>"},
        {"url name ../x", get("..%2Fx") + "</vondrel>"},
        {"url name /etc/x", get("%2Fetc%2Fx") + "</vondrel>"},
        {"url name a\\b", get("a%5Cb") + "</vondrel>"},
        {"url name .x", get(".x") + "</vondrel>"},
        {"url name a%2Fb", get("a%2Fb") + "</vondrel>"},
        {"url name with NUL", get("a%00b") + "</vondrel>"},
        {"run name empty", run("") + "</vondrel>"},
        {"run name ..", run("..") + "</vondrel>"},
        {"run name ../x", run("../x") + "</vondrel>"},
        {"run name /etc/x", run("/etc/x") + "</vondrel>"},
        {"run name a\\b", run("a\\b") + "</vondrel>"},
        {"run name .x", run(".x") + "</vondrel>"},
        {"run name a%2Fb (not fetched)", run("a%2Fb") + "</vondrel>"},
        {"run of a file no action fetched", run("notes.txt") + "</vondrel>"},
        {"run before its fetch", "<action>R;setup.bin;;;</action>" + g + "</vondrel>"},
        {"http address, role not forced",
         "<action>G;setup.bin;" + plain.baseUrl() + "/files/setup.bin;;" + md5 + "</action></vondrel>"},
        {"no scheme", "<action>G;setup.bin;" + server.hostPort() + "/files/setup.bin;;" + md5 + "</action></vondrel>"},
    };
    plain.route("GET", "/files/setup.bin", HttpResponse::text(setupFile));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared for each case, so that the one request expected below is the list of this case.
        server.clearJournal();
        answerer.boxes.clear();
        serveList(k.list);
        // The case before has enabled the main window and hidden the update window, so both are
        // set back first.
        mainWindow.setEnabled(false);
        window.show();
        install();
        EXPECT_EQ(answerer.titles(), QStringList({"Error 221"}));
        EXPECT_EQ(server.journal().size(), 1);
        // The http address is refused before a connection is made, not after a failed transfer.
        EXPECT_TRUE(plain.journal().isEmpty());
        EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(",").toStdString();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(ends, 0);
    }
    // One wait after the loop covers all cases, since a run of the opener in one of them would
    // have left its log.
    EXPECT_FALSE(openerArguments(200));
    // This is where ../x leads when it is taken from the update folder.
    EXPECT_FALSE(QFileInfo::exists(env.dataFolder() + "/x"));
    EXPECT_FALSE(QFileInfo::exists(env.dataHome() + "/x"));
}

TEST_F(UpdateWindowTest, FailedTransfersStopTheUpdate) {
    const QString md5 = md5Of(setupFile);
    server.route("GET", "/files/missing.bin", HttpResponse{404, {}, {}, "no such file"});
    HttpResponse cut = HttpResponse::text(setupFile, "application/octet-stream");
    // The server breaks off after 100 of the 9500 bytes.
    cut.mode = HttpResponse::Mode::CutBody;
    cut.cutAfter = 100;
    server.route("GET", "/files/cut.bin", cut);
    // Follows the failing action in the lists. If it were requested, the update would have gone on
    // after the failure.
    const QString then = action("G", "notes.txt", fileUrl("notes.txt"), "release notes\n");
    struct Case {
        const char *name;
        QString list;
        const char *title;
    };
    const Case cases[] = {
        {"file not found", action("GR", "missing.bin", fileUrl("missing.bin"), setupFile) + then + "</vondrel>",
         "Error 222"},
        {"reply cut short", "<action>G;cut.bin;" + fileUrl("cut.bin") + ";;" + md5 + "</action>" + then + "</vondrel>",
         "Error 222"},
        {"upper-case digest", "<action>GR;setup.bin;" + fileUrl("setup.bin") + ";;" + md5.toUpper() + "</action>" + then +
                                  "</vondrel>",
         "Error 223"},
        {"wrong digest", "<action>G;setup.bin;" + fileUrl("setup.bin") + ";;" + md5Of("other") + "</action>" + then +
                             "</vondrel>",
         "Error 223"},
        {"empty digest", "<action>G;setup.bin;" + fileUrl("setup.bin") + ";;</action>" + then + "</vondrel>", "Error 223"},
        {"list not found", "", "Error 221"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        server.clearJournal();
        answerer.boxes.clear();
        // The body alone would be a valid list without actions, so it is the 404 status that has
        // to stop the update.
        if (k.list.isEmpty())
            server.route("GET", "/update/true.php", HttpResponse{404, {}, {}, "</vondrel>"});
        else
            serveList(k.list);
        mainWindow.setEnabled(false);
        window.show();
        install();
        // The titles tell the failures apart: 221 for the list, 222 for a transfer and 223 for a
        // digest. The digest is compared exactly, so the right one in capitals fails as well.
        EXPECT_EQ(answerer.titles(), QStringList({k.title}));
        // Nothing after the failed action ran, and a file that failed its digest is gone.
        EXPECT_EQ(server.requestsFor("/files/notes.txt").size(), 0);
        EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(",").toStdString();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(ends, 0);
    }
    EXPECT_FALSE(openerArguments(200));
}

TEST_F(UpdateWindowTest, ABusyTransferControlIsAFailedTransfer) {
    // Another request holds the control.
    server.route("GET", "/busy", HttpResponse{200, {}, {}, {}, 0, HttpResponse::Mode::NeverAnswer});
    platform::InetControl control;
    // The server never answers this address, so the control stays busy for the whole test.
    ASSERT_TRUE(control.Execute(server.baseUrl() + "/busy"));
    window.SetTransferControl(&control);
    serveList(action("G", "setup.bin", fileUrl("setup.bin"), setupFile) + "</vondrel>");
    install();
    // The list is what could not be fetched here, yet the title is that of a failed transfer and
    // not the 221 of a bad list.
    EXPECT_EQ(answerer.titles(), QStringList({"Error 222"}));
    EXPECT_EQ(server.requestsFor("/update/true.php").size(), 0);
    EXPECT_EQ(server.requestsFor("/files/setup.bin").size(), 0);
    EXPECT_TRUE(folderFiles().isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    // The other request goes on untouched.
    EXPECT_TRUE(control.StillExecuting());
    control.Cancel();
}

TEST_F(UpdateWindowTest, ARoleForcedToHttpFetchesOverHttp) {
    HttpServer plain;
    ASSERT_TRUE(plain.isListening());
    core::SaveRegSetting("Server", plain.baseUrl(), "Hosts");
    plain.route("GET", "/files/setup.bin", HttpResponse::text(setupFile, "application/octet-stream"));
    plain.route("GET", "/update/true.php",
                HttpResponse::text((action("G", "setup.bin", plain.baseUrl() + "/files/setup.bin", setupFile) +
                                    "</vondrel>")
                                       .toUtf8()));
    install();
    EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join("\n").toStdString();
    EXPECT_EQ(readFile(folder() + "/setup.bin"), setupFile);
    // The TLS server from the fixture was not asked for anything, so no attempt over https came
    // first.
    EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(UpdateWindowTest, HostileListsAndFilesStopTheUpdateWithinTheirLimitsKeepingNothing) {
    // Shortened from their defaults so that a body which stalls is given up after a few seconds.
    window.ListSeconds = 3;
    window.FileSeconds = 3;
    HttpServer plain;
    ASSERT_TRUE(plain.isListening());
    for (const testsupport::HostileBody &c : testsupport::HostileBodies()) {
        for (const bool list : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (list ? " (list)" : " (file)"));
            testsupport::StreamServer peer(c.plan);
            // Each body is tried in two places: as the action list itself, or as the file that a
            // correct list from the plain server points to.
            if (list) {
                core::SaveRegSetting("Server", peer.url(QString()), "Hosts");
            } else {
                core::SaveRegSetting("Server", plain.baseUrl(), "Hosts");
                plain.route("GET", "/update/true.php",
                            HttpResponse::text((action("G", "setup.bin", peer.url("/files/setup.bin"), setupFile) +
                                                "</vondrel>")
                                                   .toUtf8()));
            }
            answerer.boxes.clear();
            // The peak is reset for each round, otherwise the highest use of an earlier round
            // would count here too.
            ASSERT_TRUE(testsupport::ResetPeakMemory());
            const int64_t before = testsupport::ResidentMemory();
            QElapsedTimer clock;
            clock.start();
            install();
            // A generous bound, far above the three seconds allowed for each transfer, so a slow
            // machine does not fail the test.
            EXPECT_LT(clock.elapsed(), 60000);
            // The growth is held against the byte limit for a list or a file. A body collected
            // beyond its limit would exceed the allowance.
            EXPECT_LT(testsupport::PeakMemory() - before,
                      testsupport::MemoryAllowance(list ? frmUpdate::kListByteLimit : frmUpdate::kFileByteLimit));
            EXPECT_EQ(answerer.titles(), QStringList{list ? "Error 221" : "Error 222"});
            EXPECT_EQ(folderFiles(), QStringList());
            EXPECT_FALSE(window.Running());
            // One request only: a failed transfer is not tried again.
            EXPECT_EQ(peer.requests(), 1);
            // The window has to let go of the connection as well, even though the peer might go on
            // sending.
            EXPECT_TRUE(testsupport::WaitUntil([&] { return peer.connectionsEnded() == peer.requests(); }, 20000));
        }
    }
}

TEST_F(UpdateWindowTest, TheOtherChoicesFetchNothing) {
    window.show();
    window.ActivateForm(true);
    window.cmbUpdate->setCurrentIndex(1);
    window.cmdOK_Click();
    const auto args = desktop.browserArguments();
    ASSERT_TRUE(args);
    // The host is the MakerSite value saved in SetUp, with https put before it.
    EXPECT_EQ(args->last(), "https://maker.test:8443/pellor-update.exe");
    // Going to the site clears the wait but records no installed update, since the window itself
    // fetched nothing.
    EXPECT_EQ(root("Wait7Days"), "0");
    EXPECT_TRUE(root("LastUpdateInstalled").isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());

    // The first choice enabled the main window and closed this one, so both are set back for the
    // second.
    mainWindow.setEnabled(false);
    window.show();
    window.ActivateForm(true);
    window.cmbUpdate->setCurrentIndex(2);
    window.cmdOK_Click();
    // The third choice asks for the wait and stores the moment of the request beside it.
    EXPECT_EQ(root("Wait7Days"), "1");
    EXPECT_TRUE(QDateTime::fromString(root("UpdateRequest"), Qt::ISODate).isValid()) << root("UpdateRequest").toStdString();
    EXPECT_TRUE(root("LastUpdateInstalled").isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(server.journal().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST(UpdateService, ActionListsAndNames) {
    // Text before the first action is skipped, letters and action marks count in either case, and
    // a line break between two actions is allowed.
    const auto list = ReadActionList("pre e<action>gR;a.bin;https://h/a.bin;-x;0123</action>\r\n"
                                     "<ACTION>ed;b;;;</action></vondrel>");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_TRUE(list->at(0).get && list->at(0).run && !list->at(0).replace && !list->at(0).end);
    EXPECT_EQ(list->at(0).fileName, "a.bin");
    EXPECT_EQ(list->at(0).parameters, "-x");
    EXPECT_EQ(list->at(0).md5, "0123");
    EXPECT_TRUE(!list->at(1).get && list->at(1).replace && list->at(1).end);
    // The end mark alone is a correct list with no actions, which differs from the missing value
    // given for a broken list.
    EXPECT_TRUE(ReadActionList("</vondrel>").has_value());
    EXPECT_TRUE(ReadActionList("</vondrel>")->isEmpty());

    struct Name {
        const char *url;
        const char *name;
    };
    // Query and fragment are cut off before the last part of the path is taken, so the slashes in
    // ?x=/y#z/w do not count. The part is then decoded, and %20 becomes a blank. A name that turns
    // out hidden, or holds a slash, a backslash or a NUL, gives an empty result.
    const Name names[] = {
        {"https://h/dir/setup.bin", "setup.bin"},
        {"https://h/dir/setup%20v2.bin?x=/y#z/w", "setup v2.bin"},
        {"https://h/dir/", ""},
        {"https://h/dir/%2e%2e", ""},
        {"https://h/dir/.hidden", ""},
        {"https://h/dir/a%2Fb", ""},
        {"https://h/dir/a%5cb", ""},
        {"https://h/dir/a%00b", ""},
    };
    for (const Name &n : names)
        EXPECT_EQ(UpdateFileName(n.url), n.name) << n.url;
}
