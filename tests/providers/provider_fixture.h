// The common ground of the provider tests: a temporary store and data folder
// with a context on it, the status texts and log reloads a fetch asks of the
// main window recorded, and for the provider entries a frame, a fixed clock,
// an account and a site session.
#pragma once

#include "core/context.h"
#include "core/interfaces.h"
#include "core/usage_stats_store.h"
#include "lang/language.h"
#include "providers/frame.h"
#include "support/tempenv.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QStringList>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>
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

struct FixedClock : core::Clock {
    QDateTime at;
    QDateTime now() const override { return at; }
};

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

    providers::StandaloneFrame frame{2000};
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
