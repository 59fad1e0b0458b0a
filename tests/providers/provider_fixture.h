// The common ground of the provider tests: a temporary store and data folder
// with a context on it, the status texts and log reloads a fetch asks of the
// main window recorded, and for the provider entries a frame, a fixed clock,
// an account and a site session.
#pragma once

#include "core/accountlog.h"
#include "core/context.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/usage_stats_store.h"
#include "lang/language.h"
#include "providers/frame.h"
#include "core/regkeys.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace providertest {

// Records the status texts shown during a fetch.
struct StatusLog : core::StatusSink {
    void SetStatusText(const QString &text) override { texts << text; }
    QStringList texts;
};

// Records the log reloads the account log asks of the main window.
struct LogReloads : core::SettingsEffects {
    bool Docked() const override { return false; }
    void DockingHook(const QString &) override {}
    void DockingUnhook(const QString &) override {}
    void SetProgramTaskbar(bool) override {}
    void UpdateSpeedTrayIcon(int) override {}
    void SetTimerEnabled(const QString &, bool) override {}
    void LoadTrafficMonitorLog() override {}
    void LoadProviderLog(const QString &key) override { keys << key; }
    void SetProviderMenu(const QString &) override {}
    void SetDriveShowProperties() override {}
    void FillHardDiskActivityInfo() override {}
    void FillHardDiskVolumeInfo() override {}
    void UpdateHardDiskTrayList() override {}
    int DiskTrayFormCount() const override { return 0; }
    QStringList keys;
};

// Records the month menu's check marks as the modules leave them.
struct MonthMarks : core::MonthMenu {
    void SetMonthItemChecked(int index, bool checked) override {
        if (index >= 0 && index < 12)
            items[index] = checked;
        ++changes;
    }
    // The one checked item's index; -1 when none is, -2 when several are.
    int checked() const {
        int found = -1;
        for (int i = 0; i < 12; ++i) {
            if (!items[i])
                continue;
            if (found != -1)
                return -2;
            found = i;
        }
        return found;
    }
    // Every item unchecked and the record of changes emptied.
    void clear() {
        for (bool &item : items)
            item = false;
        changes = 0;
    }
    bool items[12] = {};
    int changes = 0;
};

// A clock standing at `at`; with stepMs it moves on by that much at each
// reading (for waits that watch the clock).
struct FixedClock : core::Clock {
    mutable QDateTime at;
    qint64 stepMs = 0;
    QDateTime now() const override {
        const QDateTime reading = at;
        at = at.addMSecs(stepMs);
        return reading;
    }
};

// A clock that moves on by step at every reading: waits that count on the
// clock end after a known number of readings, however fast the machine.
struct SteppingClock : core::Clock {
    mutable QDateTime at;
    qint64 stepMs = 250;
    mutable int readings = 0;
    QDateTime now() const override {
        ++readings;
        at = at.addMSecs(stepMs);
        return at;
    }
};

// A page well over the 100 characters a request step needs.
inline QByteArray sitePage(const QByteArray &body, const QByteArray &title = "Mijn account") {
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n<!-- " + QByteArray(150, '-') +
           " -->\n</body></html>";
}

// Logins and passwords that must reach a site intact: markup and quote
// characters, accents, blanks and the characters of a form or query.
struct Account {
    QString login, password;
};
inline QList<Account> awkwardAccounts() {
    return {
        {QStringLiteral("a<b&c"), QStringLiteral("p\"q'r")},
        {QString::fromUtf8("jos\u00e9 de Vr\u00efes"), QString::fromUtf8("\u00e9t\u00e9 100% =&#+")},
        {QStringLiteral("x&password=y"), QStringLiteral("z?R=2# <b>")},
    };
}

// Figures set before a fetch that must fail, and the check that it left
// them as they were.
inline void markFigures(core::UsageStats &s) {
    s.UsedTotal = QStringLiteral("77");
    s.UsedUpstream = QStringLiteral("7");
    s.MaxTotal = QStringLiteral("1000");
    s.Total = QStringLiteral("8");
    s.Date = QStringLiteral("01/04/2007");
}
inline void expectFiguresMarked(const core::UsageStats &s) {
    EXPECT_EQ(s.UsedTotal, "77");
    EXPECT_EQ(s.UsedUpstream, "7");
    EXPECT_EQ(s.MaxTotal, "1000");
    EXPECT_EQ(s.Total, "8");
    EXPECT_EQ(s.Date, "01/04/2007");
}

// The reply of a site that keeps silent or hangs up in the given way.
inline testsupport::HttpResponse silentReply(testsupport::HttpResponse::Mode mode) {
    testsupport::HttpResponse reply;
    reply.mode = mode;
    return reply;
}

// A loopback port nothing listens on.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// "METHOD target" of every request a site received, in order.
inline QList<QByteArray> journalTargets(const testsupport::HttpServer &site) {
    QList<QByteArray> out;
    for (const testsupport::HttpRequest &r : site.journal())
        out << r.method + " " + r.target;
    return out;
}

// The account log of login as text ("<missing>" when there is none).
inline QString accountLogText(const QString &login) {
    return QString::fromLatin1(fileBytes(core::AccountLogPath(login)));
}

// The debug log of the data folder.
inline QString debugLogText(const QString &dataFolder) {
    return QString::fromUtf8(fileBytes(dataFolder + QStringLiteral("/pellor-debug.log")));
}

// A reply that never comes: the connection stays open and silent.
inline testsupport::HttpResponse silentReply() {
    testsupport::HttpResponse r;
    r.mode = testsupport::HttpResponse::Mode::NeverAnswer;
    return r;
}

// A page with an HTTP status other than 200.
inline testsupport::HttpResponse statusPage(int status, const QByteArray &body) {
    testsupport::HttpResponse r = testsupport::HttpResponse::text(body);
    r.status = status;
    return r;
}

// A page cleaner given each text: the cleaned text is both returned and left
// in the text.
struct CleanCase {
    QString in, out;
};
inline void expectCleansInPlace(QString (*clean)(QString &), std::initializer_list<CleanCase> cases) {
    for (const CleanCase &c : cases) {
        QString text = c.in;
        EXPECT_EQ(clean(text), c.out) << c.in.toStdString();
        EXPECT_EQ(text, c.out);
    }
}

// Every usage field with a value of its own, for checking that a failed
// fetch changes none.
inline core::UsageStats markedStats() {
    core::UsageStats s;
    int n = 0;
    for (QString *field : {&s.MaxTotal, &s.MaxUpstream, &s.MaxDownstream, &s.MaxPack, &s.Total, &s.Upstream,
                           &s.Downstream, &s.Pack, &s.UsedTotal, &s.UsedUpstream, &s.UsedDownstream, &s.UsedPack,
                           &s.Date, &s.SmallDate, &s.Packs, &s.LogTotal, &s.Period, &s.PeriodDay,
                           &s.PeriodPercentage, &s.Price, &s.SiteDate, &s.SiteMax, &s.SiteURL, &s.SiteUsed})
        *field = QString::number(++n * 7);
    return s;
}

// The names of the fields in which two sets of figures differ.
inline QStringList changedFields(const core::UsageStats &a, const core::UsageStats &b) {
    QStringList out;
    const auto check = [&out](const char *name, const QString &x, const QString &y) {
        if (x != y)
            out << QString::fromLatin1(name);
    };
#define VONDREL_CHECK_FIELD(f) check(#f, a.f, b.f)
    VONDREL_CHECK_FIELD(MaxTotal); VONDREL_CHECK_FIELD(MaxUpstream); VONDREL_CHECK_FIELD(MaxDownstream);
    VONDREL_CHECK_FIELD(MaxPack); VONDREL_CHECK_FIELD(Total); VONDREL_CHECK_FIELD(Upstream);
    VONDREL_CHECK_FIELD(Downstream); VONDREL_CHECK_FIELD(Pack); VONDREL_CHECK_FIELD(UsedTotal);
    VONDREL_CHECK_FIELD(UsedUpstream); VONDREL_CHECK_FIELD(UsedDownstream); VONDREL_CHECK_FIELD(UsedPack);
    VONDREL_CHECK_FIELD(Date); VONDREL_CHECK_FIELD(SmallDate); VONDREL_CHECK_FIELD(Packs);
    VONDREL_CHECK_FIELD(LogTotal); VONDREL_CHECK_FIELD(Period); VONDREL_CHECK_FIELD(PeriodDay);
    VONDREL_CHECK_FIELD(PeriodPercentage); VONDREL_CHECK_FIELD(Price); VONDREL_CHECK_FIELD(SiteDate);
    VONDREL_CHECK_FIELD(SiteMax); VONDREL_CHECK_FIELD(SiteURL); VONDREL_CHECK_FIELD(SiteUsed);
#undef VONDREL_CHECK_FIELD
    return out;
}

// Points a host role at a loopback server (or at a port nothing listens on).
inline void pointRoleAt(const QString &role, const testsupport::HttpServer &server) {
    core::SaveRegSetting(role, server.baseUrl(), QStringLiteral("Hosts"));
}
inline void pointRoleAtClosedPort(const QString &role) {
    core::SaveRegSetting(role, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), QStringLiteral("Hosts"));
}

// An HTML page of a site around body, long enough (over 100 characters) to
// pass for a whole reply.
inline QByteArray paddedPage(const QByteArray &title, const QByteArray &body) {
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n<!-- " + QByteArray(120, '-') +
           " -->\n</body></html>";
}

// Replies of a site that fails (besides silentReply()): a gateway's 504
// page, and a reply cut off after a number of bytes of its body.
inline testsupport::HttpResponse gatewayReply() {
    testsupport::HttpResponse r = testsupport::HttpResponse::text(
        paddedPage("504 Gateway Time-out", "<h1>504 Gateway Time-out</h1>"));
    r.status = 504;
    return r;
}
inline testsupport::HttpResponse cutReply(const QByteArray &body, int after) {
    testsupport::HttpResponse r = testsupport::HttpResponse::text(body + QByteArray(500, ' '));
    r.mode = testsupport::HttpResponse::Mode::CutBody;
    r.cutAfter = after;
    return r;
}

// Passwords and logins with the characters a form or query must carry
// intact: "<", "&", quotes, accents, blanks, "+", "=", "#", "%".
inline QString awkwardLogin() { return QString::fromUtf8("jos\u00e9 <a&b> \"q\"+1"); }
inline QString awkwardPassword() { return QString::fromUtf8("p&s=w+d #1 'x' \u00e9t\u00e9 100%"); }

// A context on a temporary store and data folder, with the status texts and
// log reloads recorded.
class ProviderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        context->status = &status;
        context->settingsEffects = &reloads;
        context->monthMenu = &months;
    }

    // Figures of an earlier fetch, which a failed fetch must leave as they
    // are (the fetch cycle then reloads the saved ones).
    void plantFigures() {
        core::UsageStats &s = context->stats;
        s.UsedTotal = "77";
        s.UsedUpstream = "7";
        s.MaxTotal = "10240";
        s.MaxUpstream = "20480";
        s.Total = "5";
        s.Upstream = "6";
        s.Date = "01/01/2000";
        s.Period = "30";
        s.PeriodDay = "9";
        s.PeriodPercentage = "3";
    }
    // The fetch failed with failText shown, reloaded no log and left the
    // planted figures.
    void expectFailedKeepingFigures(const QString &failText) {
        const core::UsageStats &s = context->stats;
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.value(status.texts.size() - 1), failText);
        EXPECT_TRUE(reloads.keys.isEmpty());
        const std::pair<const QString &, const char *> kept[] = {
            {s.UsedTotal, "77"}, {s.UsedUpstream, "7"}, {s.MaxTotal, "10240"}, {s.MaxUpstream, "20480"},
            {s.Total, "5"},      {s.Upstream, "6"},     {s.Date, "01/01/2000"}, {s.Period, "30"},
            {s.PeriodDay, "9"},  {s.PeriodPercentage, "3"},
        };
        for (const auto &[field, value] : kept)
            EXPECT_EQ(field, value);
    }

    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    StatusLog status;
    LogReloads reloads;
    MonthMarks months;
};

// A provider entry fetching from loopback sites: English texts, the clock at
// 3 May 2007 10:00, the account in the settings and known to the sites, and
// the figures reset.
class ProviderSiteFixture : public ProviderFixture {
protected:
    void setUpAccount(const QString &key, const QString &shortName, const QString &login, const QString &password) {
        context->clock = &clock;
        clock.at = QDateTime(QDate(2007, 5, 3), QTime(10, 0));
        context->settings.ProviderKey = key;
        context->settings.ProviderShortName = shortName;
        context->settings.Login = siteLogin = login;
        context->settings.Password = sitePassword = password;
        lang::ApplyLanguageEN(QString());
        newSession();
        core::ResetStats();
        context->app.FetchOK = true;
    }

    void newSession() { session = QUuid::createUuid().toByteArray(QUuid::Id128); }

    // Runs an entry that must fail: first what the last fetch recorded is
    // cleared, a new site session started, the figures marked and FetchOK
    // set; after it FetchOK is False, Updating clear, failText the last
    // status text, the log not reloaded and the figures as they were.
    void expectFetchFails(void (*entry)(), const QString &failText) {
        status.texts.clear();
        reloads.keys.clear();
        newSession();
        markFigures(context->stats);
        context->app.FetchOK = true;
        entry();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.value(status.texts.size() - 1), failText);
        EXPECT_TRUE(reloads.keys.isEmpty());
        expectFiguresMarked(context->stats);
    }

    // A new fetch: empty journals on the sites, a new site session, nothing
    // recorded, the figures reset and FetchOK set as the fetch cycle sets it.
    void startOverOn(std::initializer_list<testsupport::HttpServer *> sites) {
        for (testsupport::HttpServer *site : sites)
            site->clearJournal();
        newSession();
        status.texts.clear();
        reloads.keys.clear();
        core::ResetStats();
        context->app.FetchOK = true;
    }

    // The account log of the site's account, and an old one that a failed
    // fetch must leave in place.
    static constexpr const char *kOldLog = "old;1;1;1\r\n";
    QString logText() const { return accountLogText(siteLogin); }
    void writeOldLog() { writeFile(core::AccountLogPath(siteLogin), kOldLog); }

    // The debug log holds each of the step lines and neither form of the
    // site's password.
    void expectStepsLoggedWithoutPassword(std::initializer_list<const char *> stepLines) {
        const QByteArray debug = fileBytes(env.dataFolder() + QStringLiteral("/pellor-debug.log"));
        for (const char *line : stepLines)
            EXPECT_TRUE(debug.contains(QByteArray("\"") + line + " Time: ")) << line;
        EXPECT_FALSE(debug.contains(sitePassword.toUtf8()));
        EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(sitePassword)));
    }

    // Runs entry with every figure marked and a page of an earlier request
    // still in the page buffer; the fetch must fail with failText as the
    // last status text, change no figure and leave Updating cleared.
    void expectFailureKeepsFigures(void (*entry)(), const QString &failText,
                                   const QString &earlierPage = QStringLiteral("an earlier page")) {
        const core::UsageStats before = markedStats();
        context->stats = before;
        context->app.FetchOK = true;
        context->PageBuffer = earlierPage;
        status.texts.clear();
        entry();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.value(status.texts.size() - 1), failText);
        EXPECT_EQ(changedFields(before, context->stats), QStringList());
    }

    // A site that never answers is given up on after two seconds an attempt:
    // the wait limit is what such a case checks, and three generous waits
    // would make it last minutes. Every other site gets a generous one, which
    // a loaded machine does not overrun.
    void siteMayNotAnswer() { frame.controls().waitLimitMs = kSilentSiteWaitMs; }
    static constexpr int kSilentSiteWaitMs = 2000;

    providers::StandaloneFrame frame{30000};
    FixedClock clock;
    QByteArray session;
    QString siteLogin;   // the account the site knows
    QString sitePassword;
};

// A fixture run once in each locale named by the test parameter.
template <class Fixture>
class InLocales : public Fixture, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        locale.emplace(QLocale(QString::fromLatin1(this->GetParam())));
        Fixture::SetUp();
    }
    std::optional<testsupport::ScopedLocale> locale;
};

} // namespace providertest
