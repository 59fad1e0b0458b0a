// The settings dialog's network-adapter page over a real store on the
// offscreen platform: the traffic service's adapter records fill its labels
// and its type chooses the buttons; release, renewal and hang-up go to
// NetworkManager's interface served by python-dbusmock on a private bus (the
// machine's own network is never touched), and a refused call shows
// NetworkManager's error.
#include "settings_fixture.h"

#include "lang/lang_wizard.h"
#include "settings/access_keys.h"
#include "settings/adapter_page.h"
#include "support/nm_standin.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using settings::frmUserData;
using settingstest::DialogMachine;
using settingstest::ModalAnswerer;
using testsupport::NmStandIn;

namespace {

const QString kAdaptersKey = "Software\\Vondrel\\Service\\Adapters";

// Record i goes into slot i of ten, and each slot without a record is deleted, so nothing of an
// earlier call remains. A null string leaves a gap: {QString(), "a", "b"} clears slot 0 and fills
// 1 and 2. Records past the tenth are not written.
void StoreRecords(const QStringList &records) {
    core::Context &c = core::ctx();
    for (int slot = 0; slot < 10; ++slot) {
        const QString name = QStringLiteral("Adapter%1").arg(slot);
        if (slot < records.size() && !records.at(slot).isNull())
            c.registry().setString(platform::HKEY_LOCAL_MACHINE, kAdaptersKey, name, records.at(slot));
        else
            c.registry().deleteValue(platform::HKEY_LOCAL_MACHINE, kAdaptersKey, name);
    }
}

QStringList Items(const QComboBox *combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QStringList Labels(const frmUserData *form) {
    QStringList out;
    for (QLabel *l : form->lblAdaptorInfo)
        out << l->text();
    return out;
}

// The buttons as they show: "" for a hidden one, else its caption without
// its access-key mark.
QStringList Buttons(const frmUserData *form) {
    QStringList out;
    // Release comes first and renew second, the order the expected pairs in the tests rely on.
    for (ui::VelnorButton *b : {form->cmdRelease, form->cmdRenew})
        out << (b->isHidden() ? QString() : lang::WithoutAccessKeyMarks(b->Caption()));
    return out;
}

// Gives each test its own machine and a page that by default talks to a bus that does not exist,
// so a test that needs NetworkManager has to pass a bus explicitly.
class AdapterPage : public ::testing::Test {
protected:
    DialogMachine m;
    ModalAnswerer answerer;
    QStringList boxes;   // texts of message boxes that came up

    AdapterPage() {
        // Any box the dialog shows is noted and closed.
        answerer.noteMessageBoxes(&boxes);
    }
    // Qt keeps a named connection until it is dropped by name, so without this the connection
    // opened by one test would still be registered in the next.
    ~AdapterPage() override { QDBusConnection::disconnectFromBus("adapter-page-no-bus"); }

    // The dialog on its adapter page; NetworkManager is asked on bus, or on
    // a bus that cannot be reached.
    frmUserData *openPage(std::function<QDBusConnection()> bus = {}) {
        frmUserData *form = m.open();
        // A null form is handed on, and the tests' own ASSERT_NE reports it.
        if (!form)
            return nullptr;
        // Set before the page is visited and before a button can be pressed, so that the page does
        // not get to ask the machine's own NetworkManager. The default path does not exist, which
        // gives a connection that is not connected.
        form->networkManagerBus = bus ? bus : [] {
            return QDBusConnection::connectToBus("unix:path=/nonexistent/vondrel-test-bus", "adapter-page-no-bus");
        };
        DialogMachine::visit(form, "NetworkAdaptor");
        return form;
    }
    // Goes through -1 because Qt reports a chosen index only when it changes: without the detour,
    // choosing the entry already shown would not fill the labels again. The detour itself leaves
    // the labels as they are, which the tests for kept labels depend on.
    static void choose(frmUserData *form, int index) {
        form->cmbAdapter->setCurrentIndex(-1);
        form->cmbAdapter->setCurrentIndex(index);
    }
};

} // namespace

// The field counts bits per second and is divided by a million: 1500000 gives 1.5 and 11000 gives
// 0.011. Blanks around the number are accepted, a unit behind it is not.
TEST(AdapterSpeed, MegabitsArePlainDecimalTextInTheUsersLocale) {
    const struct {
        const char *field;
        const char *english;   // nullptr: no number, the label keeps its text
        const char *dutch;
    } cases[] = {
        {"10000000", "10 Mbit", "10 Mbit"},
        {"54000000", "54 Mbit", "54 Mbit"},
        {"100000000", "100 Mbit", "100 Mbit"},
        {"1000000000", "1000 Mbit", "1000 Mbit"},   // no thousands separator
        {"1500000", "1.5 Mbit", "1,5 Mbit"},
        {"11000", "0.011 Mbit", "0,011 Mbit"},
        {"0", "0 Mbit", "0 Mbit"},
        {" 10000000 ", "10 Mbit", "10 Mbit"},
        {"fast", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"10 Mbit", nullptr, nullptr},
    };
    // Both locales are built explicitly and passed in, so the result does not depend on the
    // settings of the machine running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale dutch(QLocale::Dutch, QLocale::Belgium);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const std::optional<QString> en = settings::SpeedText(c.field, english);
        const std::optional<QString> nl = settings::SpeedText(c.field, dutch);
        // No value and "0 Mbit" are different answers: the first tells the page to leave its label
        // alone, the second is a speed of zero to be shown.
        ASSERT_EQ(en.has_value(), c.english != nullptr);
        ASSERT_EQ(nl.has_value(), c.dutch != nullptr);
        if (en) {
            EXPECT_EQ(*en, QString(c.english));
        }
        if (nl) {
            EXPECT_EQ(*nl, QString(c.dutch));
        }
    }
}

TEST_F(AdapterPage, TheChosenAdaptersRecordFillsTheLabelsAndItsTypeChoosesTheButtons) {
    // A record's fields are separated by semicolons: device index, hardware address, name, IP
    // address, speed in bits per second, type. The hardware address may be empty, as in the PPP
    // record.
    StoreRecords({"2;00:11:22:33:44:55;LAN;192.168.1.10;100000000;Ethernet",
                  "3;00:11:22:33:44:66;wlan0;81.82.83.84;54000000;Ethernet",
                  "4;;ppp0;81.82.83.85;10000000;PPP",
                  "5;;tun0;10.8.0.2;10000000;tun",
                  "6;;lo;127.0.0.1;0;Loopback"});
    frmUserData *form = openPage();
    ASSERT_NE(form, nullptr);
    // Loopback is never counted, so not offered; every adapter is, last.
    ASSERT_EQ(Items(form->cmbAdapter), (QStringList{"LAN", "wlan0", "ppp0", "tun0", "All adapters"}));
    // The rows run in order on one open dialog, each starting from the labels the previous one
    // left. That is why the entry for every adapter, which has no record, expects the tun values
    // again. The final row checks that both buttons return after having been hidden.
    const struct {
        int index;
        QStringList labels;
        QStringList buttons;   // release, renew ("" hidden)
    } cases[] = {
        {0, {"Ethernet", "100 Mbit", "192.168.1.10", "No"}, {"Release IP", "Renew IP"}},
        {2, {"PPP", "10 Mbit", "81.82.83.85", "Yes"}, {"Disconnect", ""}},
        {1, {"Ethernet", "54 Mbit", "81.82.83.84", "Yes"}, {"Release IP", "Renew IP"}},
        {3, {"tun", "10 Mbit", "10.8.0.2", "No"}, {"", ""}},
        {4, {"tun", "10 Mbit", "10.8.0.2", "No"}, {"", ""}},   // every adapter: names no record
        {0, {"Ethernet", "100 Mbit", "192.168.1.10", "No"}, {"Release IP", "Renew IP"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        choose(form, c.index);
        EXPECT_EQ(Labels(form), c.labels);
        EXPECT_EQ(Buttons(form), c.buttons);
    }
    // The speed in the user's number format, the captions from the language texts.
    {
        // Only the number format becomes Dutch; the language texts stay as applied. The speed must
        // therefore read "1,5 Mbit" while the captions still come from core::ctx().texts.
        testsupport::ScopedLocale locale(QLocale(QLocale::Dutch, QLocale::Belgium));
        // The open dialog has to go first, so that the page is built anew under the changed locale
        // and reads the new record.
        form->cmdCancel_Click();
        DialogMachine::flush();
        StoreRecords({"2;;LAN;192.168.1.10;1500000;Ethernet"});
        form = openPage();
        ASSERT_NE(form, nullptr);
        choose(form, 0);
        const core::LangTexts &texts = core::ctx().texts;
        EXPECT_EQ(Labels(form), (QStringList{"Ethernet", "1,5 Mbit", "192.168.1.10", texts.TxtNo}));
        EXPECT_EQ(Buttons(form), (QStringList{texts.TxtReleaseIp, texts.TxtRenewIp}));
    }
}

// A label changes only when the record has a usable value for it. What a short or unreadable
// record lacks is left from the adapter shown before, so the expected values depend on the order
// of the choices.
TEST_F(AdapterPage, RecordsThatCannotFillALabelLeaveItAsItWas) {
    StoreRecords({"2;;LAN;192.168.1.10;100000000;Ethernet",
                  "3;;Short",                                  // three fields: not an adapter
                  "4;;Four;81.82.83.84",                       // no speed, no type
                  "5;;Slow;10.0.0.5;fast;Ethernet",            // a speed that is no number
                  "6;;Twin;10.0.0.6;10000000;Ethernet",
                  "7;; Padded ;10.0.0.7;20000000;Ethernet",    // blanks around the name
                  "8;;Twin;81.82.83.88;54000000;PPP",          // the same name again: the later one decides
                  "9;;Five;10.0.0.9;30000000",                 // no type
                  "10;;a%3Bb%25;81.82.83.90;40000000;Ethernet"}); // "a;b%", escaped as the service writes it
    frmUserData *form = openPage();
    ASSERT_NE(form, nullptr);
    // Nine records give eight adapters, because the three-field one is dropped, and the entry for
    // every adapter comes last. List positions therefore lag behind the slots: "Four" sits in slot
    // 2 but at index 1.
    ASSERT_EQ(Items(form->cmbAdapter),
              (QStringList{"LAN", "Four", "Slow", "Twin", "Padded", "Twin", "Five", "a;b%", "All adapters"}));
    // Index 1 has neither speed nor type, so "100 Mbit" and "Ethernet" stay from index 0. Index 2
    // still shows that 100 Mbit, as "fast" is no number. Index 6 has no type and follows a PPP
    // adapter, so it keeps PPP, and the buttons follow the label. Indexes 3 and 5 carry the same
    // name and both show the later record.
    const struct {
        int index;
        QStringList labels;
        QStringList buttons;
    } cases[] = {
        {0, {"Ethernet", "100 Mbit", "192.168.1.10", "No"}, {"Release IP", "Renew IP"}},
        {1, {"Ethernet", "100 Mbit", "81.82.83.84", "Yes"}, {"Release IP", "Renew IP"}},
        {2, {"Ethernet", "100 Mbit", "10.0.0.5", "No"}, {"Release IP", "Renew IP"}},
        {3, {"PPP", "54 Mbit", "81.82.83.88", "Yes"}, {"Disconnect", ""}},
        {5, {"PPP", "54 Mbit", "81.82.83.88", "Yes"}, {"Disconnect", ""}},
        {4, {"Ethernet", "20 Mbit", "10.0.0.7", "No"}, {"Release IP", "Renew IP"}},
        {3, {"PPP", "54 Mbit", "81.82.83.88", "Yes"}, {"Disconnect", ""}},
        {6, {"PPP", "30 Mbit", "10.0.0.9", "No"}, {"Disconnect", ""}},
        {7, {"Ethernet", "40 Mbit", "81.82.83.90", "Yes"}, {"Release IP", "Renew IP"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        choose(form, c.index);
        EXPECT_EQ(Labels(form), c.labels);
        EXPECT_EQ(Buttons(form), c.buttons);
    }

    // The record of the adapter chosen is gone: the labels stay.
    choose(form, 0);
    StoreRecords({QString(), "3;;Short", "4;;Four;81.82.83.84"});
    // The open list was not refilled and still has "Padded" at index 4, although its record no
    // longer exists. The labels must keep what index 0 put there.
    choose(form, 4);
    EXPECT_EQ(Labels(form), (QStringList{"Ethernet", "100 Mbit", "192.168.1.10", "No"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The list shows what MonitorAdapter holds, offers the way back to counting
// every adapter (an empty MonitorAdapter) in the user's language, never
// offers loopback, and the save writes the value of the entry chosen.
TEST_F(AdapterPage, TheListShowsTheStoredAdapterAndOffersEveryAdapterButNotLoopback) {
    // Loopback comes in two forms: with its type in lower case, and with no type at all, where it
    // has to be recognised by something else in the record.
    StoreRecords({"1;;lo;127.0.0.1;0;loopback", "2;;eth0;192.168.1.10;100000000;Ethernet",
                  "3;;lo;127.0.0.1;0", "4;;wlan0;192.168.2.10;54000000;Ethernet"});
    const struct {
        const char *language;
        const char *every;
    } languages[] = {{"EN", "All adapters"},
                     {"FR", "Toutes les cartes réseau"},
                     {"NL", "Alle netwerkadapters"},
                     {"DE", "Alle Netzwerkadapter"}};
    // Indexes count the two real adapters first, eth0 at 0 and wlan0 at 1. Every adapter is then
    // at 2, or at 3 when the stored name usb0, which no record has, is put in before it.
    const struct {
        const char *stored;      // MonitorAdapter before opening
        int shown;               // the entry chosen on opening
        const char *shownText;   // nullptr: the every-adapter entry
        int choose;              // the entry chosen before saving
        const char *saved;
    } cases[] = {
        {"", 2, nullptr, 1, "wlan0"},          // every adapter; one chosen
        {"wlan0", 1, "wlan0", 2, ""},          // one adapter; back to every adapter
        {"usb0", 2, "usb0", 2, "usb0"},        // unplugged since: shown and kept as stored
        {"usb0", 2, "usb0", 3, ""},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        // Language first, dialog second: the entry for every adapter takes its text from the
        // language texts, so they must be in place before the page is filled.
        m.store("Language", l.language);
        lang::ApplyLanguage(false, QString());
        for (const auto &c : cases) {
            SCOPED_TRACE(c.stored);
            m.store("MonitorAdapter", c.stored, "Service");
            frmUserData *form = openPage();
            ASSERT_NE(form, nullptr);
            QStringList expected{"eth0", "wlan0"};
            if (QString(c.stored) == "usb0")
                expected << "usb0";
            expected << QString::fromUtf8(l.every);
            EXPECT_EQ(Items(form->cmbAdapter), expected);
            EXPECT_EQ(form->cmbAdapter->currentIndex(), c.shown);
            EXPECT_EQ(form->cmbAdapter->currentText(), c.shownText ? QString(c.shownText) : QString::fromUtf8(l.every));
            // Chosen even where the same entry is already shown, as in the usb0 row that expects
            // its value back: saving must write the name although no record has it.
            choose(form, c.choose);
            form->cmdSave_Click();
            DialogMachine::flush();
            // The store keeps an empty text as one blank.
            EXPECT_EQ(m.stored("MonitorAdapter", "Service").trimmed(), QString(c.saved));
        }
    }
    // English again for the tests that follow.
    m.store("Language", "EN");
    // Storing the setting does not change the texts in use; they follow when the language is
    // applied.
    lang::ApplyLanguage(false, QString());
    // The main window's adapter menu does not offer loopback either.
    mainwindow::frmMain *main = mainwindow::forms().main();
    ASSERT_NE(main, nullptr);
    // Unlike the page's list, this box gets the plain adapters with no entry for every adapter
    // behind them.
    main->FillAdapterBox(main->cmbAdapter);
    EXPECT_EQ(Items(main->cmbAdapter), (QStringList{"eth0", "wlan0"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// Tests the choice without a dialog. The result is what to append behind the listed names and
// which position to select in the combined list. With eth0 listed and usb0 stored, usb0 is
// appended at 1 and the entry for every adapter at 2, and 1 is selected.
TEST(AdapterChoices, TheStoredAdapterAndEveryAdapterAreOfferedAfterTheListed) {
    using settings::AdapterEntry;
    const struct {
        const char *name;
        QStringList listed;
        // The position found while the list was being filled, or -1 for none. On -1 the stored
        // name is still compared without its surrounding blanks, so " wlan0 " finds index 1 and is
        // not appended as a name of its own.
        int filledChoice;
        QString monitored;
        // Pairs of the text shown and the value saved. The entry for every adapter saves an empty
        // text, and it is appended in each row, also when nothing is listed.
        std::vector<AdapterEntry> added;
        // Counts through the listed names and on into the added ones: with nothing listed, 0 is
        // the first added entry. A stored blank counts as empty and selects every adapter.
        int selected;
    } cases[] = {
        {"every adapter stored", {"eth0", "wlan0"}, -1, "", {{"All", ""}}, 2},
        {"a listed adapter", {"eth0", "wlan0"}, 1, "wlan0", {{"All", ""}}, 1},
        {"one the fill did not match", {"eth0", "wlan0"}, -1, " wlan0 ", {{"All", ""}}, 1},
        {"one no record names", {"eth0"}, -1, "usb0", {{"usb0", "usb0"}, {"All", ""}}, 1},
        {"nothing listed", {}, -1, "", {{"All", ""}}, 0},
        {"nothing listed, one stored", {}, -1, "eth0", {{"eth0", "eth0"}, {"All", ""}}, 0},
        {"a blank stored", {"eth0"}, -1, " ", {{"All", ""}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const settings::AdapterChoices got = settings::AdapterChoicesFor(c.listed, c.filledChoice, c.monitored, "All");
        EXPECT_EQ(got.added, c.added);
        EXPECT_EQ(got.selected, c.selected);
    }
}

// ---- NetworkManager ---------------------------------------------------------------------

namespace {

class AdapterActions : public AdapterPage {
public:
    static void SetUpTestSuite() {
        stand = new NmStandIn;
        if (!stand->start(&skipReason)) {
            delete stand;
            stand = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete stand;
        stand = nullptr;
    }

protected:
    void SetUp() override {
        // Has to come before the reset, which would otherwise go through a null pointer.
        if (!stand)
            GTEST_SKIP() << skipReason.toStdString();
        ASSERT_TRUE(stand->reset());
    }
    frmUserData *openWithStandIn() {
        // The lambda needs no capture because stand is static; it fetches the bus when the page
        // asks for it, not when the page is opened.
        return openPage([] { return stand->bus(); });
    }
    // Every call of the kinds the page may make, on every object given.
    int allCalls(const QStringList &devices) {
        // Zero means that nothing of the kinds counted here was asked of NetworkManager.
        // Disconnect is recorded per device, so a call on a device the caller did not name is not
        // counted.
        int n = int(stand->calls(NmStandIn::kManager, "ActivateConnection").size() +
                    stand->calls(NmStandIn::kManager, "DeactivateConnection").size());
        for (const QString &d : devices)
            n += int(stand->calls(d, "Disconnect").size());
        return n;
    }

    static NmStandIn *stand;
    static QString skipReason;
};

NmStandIn *AdapterActions::stand = nullptr;
QString AdapterActions::skipReason;

} // namespace

TEST_F(AdapterActions, ReleaseAndRenewActOnTheShownEthernetAdapterThenTheListIsReadAgain) {
    // The index given here is the one in the first field of the adapter's record; the page must
    // find both name and index in agreement before it acts.
    const QString eth0 = stand->addEthernetDevice("eth0", 2);
    const QString eth1 = stand->addEthernetDevice("eth1", 3);
    const QString wired = stand->addConnection(eth1, "Wired 1");
    ASSERT_FALSE(wired.isEmpty());
    StoreRecords({"2;;eth0;192.168.1.10;100000000;Ethernet", "3;;eth1;192.168.2.10;1000000000;Ethernet"});
    // The watched adapter is eth0 while the test acts on eth1, so a button that followed the
    // stored adapter and not the shown one would be found out.
    m.store("MonitorAdapter", "eth0", "Service");
    frmUserData *form = openWithStandIn();
    ASSERT_NE(form, nullptr);
    choose(form, 1);

    // A new adapter appears meanwhile: the button's refill lists it.
    StoreRecords({"2;;eth0;192.168.1.10;100000000;Ethernet", "3;;eth1;192.168.2.10;1000000000;Ethernet",
                  "4;;wlan0;192.168.3.10;54000000;Ethernet"});
    QTest::mouseClick(form->cmdRelease, Qt::LeftButton);
    // Releasing the address is done by one Disconnect on the device of the shown adapter.
    EXPECT_EQ(stand->calls(eth1, "Disconnect").size(), 1);
    EXPECT_TRUE(stand->calls(eth0, "Disconnect").isEmpty());
    EXPECT_EQ(Items(form->cmbAdapter), (QStringList{"eth0", "eth1", "wlan0", "All adapters"}));
    EXPECT_EQ(form->cmbAdapter->currentText(), QString("eth0"));   // the watched adapter again

    // The refill after the release went back to the watched eth0, so eth1 has to be chosen again
    // before renewing.
    choose(form, 1);
    QTest::mouseClick(form->cmdRenew, Qt::LeftButton);
    // ActivateConnection takes a connection, a device and a specific object; "/" in the last place
    // is NetworkManager's way of saying none is given.
    const QList<QStringList> activations = stand->calls(NmStandIn::kManager, "ActivateConnection");
    ASSERT_EQ(activations.size(), 1);
    // The shown adapter's connection on its device.
    EXPECT_EQ(activations.first(), (QStringList{wired, eth1, "/"}));
    // Still the single call from the release: renewing activates the connection without
    // disconnecting the device first.
    EXPECT_EQ(stand->calls(eth1, "Disconnect").size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(AdapterActions, ReleaseOnADialUpAdapterHangsUpEveryDialUpConnectionAndRenewDoesNothing) {
    const QString eth0 = stand->addEthernetDevice("eth0", 2);
    // Of the three active connections two are dial-up, pppoe and gsm; the Ethernet one between
    // them must stay up.
    const QString pppoe = stand->addActiveConnection(10, "pppoe");
    stand->addActiveConnection(11, "802-3-ethernet", {eth0});
    const QString gsm = stand->addActiveConnection(12, "gsm");
    // The signatures say that the call takes one object path and returns nothing, so the hang-up
    // gets an ordinary reply.
    ASSERT_TRUE(stand->setManagerMethod("DeactivateConnection", "o", "", ""));
    StoreRecords({"2;;eth0;192.168.1.10;100000000;Ethernet", "7;;ppp0;81.82.83.84;10000000;PPP"});
    frmUserData *form = openWithStandIn();
    ASSERT_NE(form, nullptr);
    choose(form, 1);
    ASSERT_EQ(Buttons(form), (QStringList{"Disconnect", ""}));

    form->cmdRenew_Click();   // hidden, and does nothing for a dial-up adapter
    EXPECT_EQ(allCalls({eth0}), 0);

    QTest::mouseClick(form->cmdRelease, Qt::LeftButton);
    // One call per dial-up connection, each with that connection's path as its single argument, in
    // the order the connections were added.
    const QList<QStringList> expected{{pppoe}, {gsm}};
    EXPECT_EQ(stand->calls(NmStandIn::kManager, "DeactivateConnection"), expected);
    EXPECT_TRUE(stand->calls(eth0, "Disconnect").isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(AdapterActions, AnAdapterWithoutButtonsOrUnknownToNetworkManagerIsLeftAlone) {
    const QString eth0 = stand->addEthernetDevice("eth0", 2);
    // An active dial-up connection is present so that a hang-up made by mistake would leave a
    // recorded call.
    stand->addActiveConnection(10, "pppoe");
    // In the last row the name eth0 is known but its record says index 5 while the device has 2. A
    // matching name alone must not be enough, as the index may now belong to a different device.
    const struct {
        const char *name;
        QStringList records;
        int index;
    } cases[] = {
        {"another type", {"2;;eth0;192.168.1.10;100000000;tun"}, 0},
        {"a device NetworkManager does not know", {"9;;eth9;192.168.1.10;100000000;Ethernet"}, 0},
        {"an out-of-date index", {"5;;eth0;192.168.1.10;100000000;Ethernet"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreRecords(c.records);
        frmUserData *form = openWithStandIn();
        ASSERT_NE(form, nullptr);
        choose(form, c.index);
        // The handlers are called directly because the first row hides both buttons; the check
        // inside the handler is what is tested, not the hiding.
        form->cmdRelease_Click();
        form->cmdRenew_Click();
        EXPECT_EQ(allCalls({eth0}), 0);
        form->cmdCancel_Click();
        DialogMachine::flush();
    }

    // The chosen adapter's record vanished after its labels were shown: the
    // buttons act on nothing rather than on another adapter.
    StoreRecords({"2;;eth0;192.168.1.10;100000000;Ethernet", "3;;eth1;10.0.0.3;100000000;Ethernet"});
    frmUserData *form = openWithStandIn();
    choose(form, 0);
    StoreRecords({"2;;eth0;192.168.1.10;100000000;Ethernet"});
    // Index 1 is still eth1 in the open list, but its record is gone. The labels keep eth0's
    // values, so the type still reads Ethernet and the handler must notice the missing record by
    // itself.
    choose(form, 1);
    ASSERT_EQ(Labels(form).value(0), QString("Ethernet"));
    form->cmdRelease_Click();
    EXPECT_EQ(allCalls({eth0}), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(AdapterActions, ARefusedCallShowsNetworkManagersErrorInsteadOfSuccess) {
    const struct {
        const char *name;
        const char *record;
        bool renew;
        const char *prefix;
    } cases[] = {
        {"release", "2;;eth0;192.168.1.10;100000000;Ethernet", false, "ReleaseIP error "},
        {"renew", "2;;eth0;192.168.1.10;100000000;Ethernet", true, "IpRenewAddress error "},
        {"hang-up", "7;;ppp0;81.82.83.84;10000000;PPP", false, "HangUpConnections error "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(stand->reset());
        // Only the noted texts are cleared. The handlers used up are not replaced, but three
        // rounds with one box each stay well within the eight queued.
        boxes.clear();
        // The device's own call and the two manager calls below are all made to refuse, so
        // whichever one the button makes ends in the same error text.
        stand->addEthernetDevice("eth0", 2, NmStandIn::kRefusal);
        ASSERT_TRUE(stand->setManagerMethod("ActivateConnection", "ooo", "o", NmStandIn::kRefusal));
        ASSERT_TRUE(stand->setManagerMethod("DeactivateConnection", "o", "", NmStandIn::kRefusal));
        // Gives the hang-up round a dial-up connection to try, without which there would be no
        // call to refuse.
        stand->addActiveConnection(10, "pppoe");
        StoreRecords({c.record});
        frmUserData *form = openWithStandIn();
        ASSERT_NE(form, nullptr);
        choose(form, 0);
        QTest::mouseClick(c.renew ? form->cmdRenew : form->cmdRelease, Qt::LeftButton);
        // Exactly one box, made of the failing operation's prefix and NetworkManager's own text; a
        // second box or a success message would break the equality.
        EXPECT_EQ(boxes, QStringList{QString(c.prefix) + NmStandIn::kRefusalText});
        form->cmdCancel_Click();
        DialogMachine::flush();
    }
}

// ---- Keyboard -------------------------------------------------------------------------

TEST_F(AdapterPage, TabVisitsTheShownButtonsAndTheirAccessKeysPressThem) {
    // The stops follow from the type: both buttons for Ethernet, only the first for PPP, where it
    // hangs up, and none for other types, so that Tab goes straight from the list to Save.
    const struct {
        const char *type;
        QStringList stops;   // after the adapter list, in Tab order
    } cases[] = {
        {"Ethernet", {"cmdRelease", "cmdRenew"}},
        {"PPP", {"cmdRelease"}},
        {"tun", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        StoreRecords({QStringLiteral("2;;if0;192.168.1.10;100000000;%1").arg(c.type)});
        frmUserData *form = openPage();
        ASSERT_NE(form, nullptr);
        choose(form, 0);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));

        const QStringList expected = QStringList{"cmbAdapter"} + c.stops + QStringList{"cmdSave", "cmdCancel", "Tree"};
        form->Tree->setFocus();
        QStringList visited;
        // Ends when the tree is reached again, or two steps past the expected number, so that a
        // Tab order which misses the tree still ends in a failed comparison.
        for (int i = 0; i < expected.size() + 2 && (visited.isEmpty() || visited.last() != "Tree"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *w = QApplication::focusWidget();
            // The focus may sit on an unnamed inner widget, so the search climbs to the nearest
            // named parent and stops at the form.
            while (w && w != form && w->objectName().isEmpty())
                w = w->parentWidget();
            visited << (w ? w->objectName() : QString());
        }
        EXPECT_EQ(visited, expected);

        // The list by its label's key; each shown button by its own key, all different.
        std::set<QString> keys{settings::AccessKeyOf(form->cmdSave->Caption()),
                               settings::AccessKeyOf(form->cmdCancel->Caption())};
        const QString listKey = settings::AccessKeyOf(form->lblNetworkproblems->text());
        ASSERT_FALSE(listKey.isEmpty());
        // The set already holds the keys of Save and Cancel, so the list's key is checked against
        // those two, and each button's key against everything collected before it.
        EXPECT_TRUE(keys.insert(listKey).second);
        form->Tree->setFocus();
        QTest::keyClick(form, Qt::Key(listKey.at(0).toUpper().unicode()), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), form->cmbAdapter);
        for (const QString &name : c.stops) {
            auto *button = qobject_cast<ui::VelnorButton *>(form->control(name));
            ASSERT_NE(button, nullptr);
            const QString key = settings::AccessKeyOf(button->Caption());
            ASSERT_FALSE(key.isEmpty()) << name.toStdString();
            EXPECT_TRUE(keys.insert(key).second) << name.toStdString() << " repeats " << key.toStdString();
            QSignalSpy clicked(button, &ui::VelnorButton::Click);
            QTest::keyClick(form, Qt::Key(key.at(0).toUpper().unicode()), Qt::AltModifier);
            // Read straight after the key press with no waiting, unlike the account page's check
            // boxes: the button must send exactly one Click before keyClick returns.
            EXPECT_EQ(clicked.count(), 1) << name.toStdString();
        }
        form->cmdCancel_Click();
        DialogMachine::flush();
    }
    // The key presses above reached the buttons while the page was on the unreachable bus, and
    // even so no message box may have come up.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}
