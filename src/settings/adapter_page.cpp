// The network-adapter page: the chosen adapter's type, speed and address
// from the traffic service's records, and its buttons: release and renewal
// of an Ethernet adapter's address, hang-up of dial-up connections.
#include "settings/adapter_page.h"

#include "base/values.h"
#include "core/adapter_records.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/utils.h"
#include "mainwindow/frmmain.h"
#include "nettools/netmanager.h"
#include "platform/registry.h"
#include "settings/frmuserdata.h"
#include "ui/velnorbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>

#include <cmath>

namespace settings {

namespace {

const QString kAdaptersKey = QStringLiteral("Software\\Vondrel\\Service\\Adapters");
// The records are read from the values "Adapter0" to "Adapter9" under the key above.
constexpr int kAdapterSlots = 10;
// The label whose "Tag" holds the record of the adapter shown.
constexpr const char *kTag = "Tag";

} // namespace

std::optional<QString> SpeedText(const QString &bitsPerSecond, const QLocale &locale) {
    const std::optional<double> bits = vb::ToDouble(bitsPerSecond, locale);
    // A text that parses to an infinite or undefined number is treated like one that is no number,
    // so it never reaches the label.
    if (!bits || !std::isfinite(*bits))
        return std::nullopt;
    // "10000000" gives 10000000 / 1000000 = 10, shown as "10 Mbit"; 1500000 gives 1.5 in the
    // locale's form.
    return vb::NumText(*bits / 1000000.0, locale) + QStringLiteral(" Mbit");
}

AdapterLabels AdapterLabelsFor(const QStringList &records, const std::optional<QString> &selected,
                               const AdapterLabels &shown, const QString &yes, const QString &no,
                               const QLocale &locale) {
    // Starting from what is shown lets unreached labels keep their text. The record is cleared at
    // once, so each way out without a match leaves none.
    AdapterLabels out = shown;
    out.record.clear();
    if (!selected)
        return out;
    for (const QString &record : records) {
        const QStringList fields = core::AdapterRecordFields(record);
        // The size test comes first because fields 2 and 3 are read without a further check.
        // Fields 4 (speed) and 5 (type) may be absent and are tested one by one.
        if (fields.size() < 4 || fields.at(2).trimmed() != *selected)
            continue;
        // The loop goes on after a match, so the last matching record wins. A later match with
        // five fields replaces speed and address but leaves the type set by an earlier one.
        out.record = record;
        if (fields.size() > 5)
            out.info[0] = fields.at(5);
        // A speed that cannot be read leaves the label as it was, rather than emptying it.
        if (fields.size() > 4)
            if (const std::optional<QString> speed = SpeedText(fields.at(4), locale))
                out.info[1] = *speed;
        out.info[2] = fields.at(3);
        out.info[3] = core::IsRoutableAddress(fields.at(3)) ? yes : no;
    }
    return out;
}

AdapterChoices AdapterChoicesFor(const QStringList &listed, int filledChoice, const QString &monitored,
                                 const QString &everyAdapterText) {
    AdapterChoices out;
    out.selected = filledChoice;
    // The store keeps an empty text as one blank.
    const bool every = monitored.trimmed().isEmpty();
    // The fill's own choice stands when it made one, unless every adapter is monitored; that case
    // is settled at the end.
    if (out.selected < 0 && !every) {
        out.selected = int(listed.indexOf(monitored.trimmed()));
        if (out.selected < 0) {
            // The entry goes in as stored, blanks included, although the search used the trimmed
            // name. Its index is listed.size() because it is the first one added: with two listed
            // adapters it becomes entry 2.
            out.added.push_back({monitored, monitored});
            out.selected = int(listed.size());
        }
    }
    out.added.push_back({everyAdapterText, QString()});
    // The entry for every adapter is the last one. With two listed adapters and nothing else added
    // its index is 2 + 1 - 1 = 2. This overrides a choice the fill made.
    if (every)
        out.selected = int(listed.size() + out.added.size()) - 1;
    return out;
}

// The comparison is exact, so any other spelling of a type, and an empty type, offers no buttons.
AdapterButtons AdapterButtonsFor(const QString &type) {
    if (type == QLatin1String("Ethernet"))
        return AdapterButtons::ReleaseAndRenew;
    if (type == QLatin1String("PPP"))
        return AdapterButtons::HangUp;
    return AdapterButtons::None;
}

// ---- frmUserData ---------------------------------------------------------------

void frmUserData::cmbAdapter_Click() {
    QStringList records;
    for (int slot = 0; slot < kAdapterSlots; ++slot)
        records << core::RegGetString(platform::HKEY_LOCAL_MACHINE, kAdaptersKey, QStringLiteral("Adapter%1").arg(slot));
    const int chosen = cmbAdapter->currentIndex();
    const std::optional<QString> selected =
        chosen >= 0 ? std::optional<QString>(cmbAdapter->itemText(chosen)) : std::nullopt;
    // The entry for every adapter names no record: the labels stay as they were.
    const bool everyAdapter = chosen >= 0 && AdapterValue(cmbAdapter).isEmpty();

    // The present label texts go in as the fallback for whatever the records do not give.
    AdapterLabels shown;
    for (int i = 0; i < 4; ++i)
        shown.info[i] = lblAdaptorInfo[i]->text();
    const core::LangTexts &texts = core::ctx().texts;
    const AdapterLabels labels =
        AdapterLabelsFor(records, everyAdapter ? std::nullopt : selected, shown, texts.TxtYes, texts.TxtNo);
    for (int i = 0; i < 4; ++i)
        lblAdaptorInfo[i]->setText(labels.info[i]);
    // The release and renew handlers read the record back from here. It is empty for the entry for
    // every adapter, which leaves them no Ethernet adapter to act on.
    lblAdaptorInfo[0]->setProperty(kTag, labels.record);

    // The type is taken from the label after it was set, so a type kept from the adapter shown
    // before still decides the buttons.
    switch (AdapterButtonsFor(lblAdaptorInfo[0]->text())) {
    case AdapterButtons::ReleaseAndRenew:
        cmdRelease->SetCaption(texts.TxtReleaseIp);
        cmdRenew->SetCaption(texts.TxtRenewIp);
        cmdRelease->setVisible(true);
        cmdRenew->setVisible(true);
        break;
    case AdapterButtons::HangUp:
        cmdRelease->SetCaption(texts.TxtAdapterDisconnect);
        cmdRelease->setVisible(true);
        cmdRenew->setVisible(false);
        break;
    case AdapterButtons::None:
        cmdRelease->setVisible(false);
        cmdRenew->setVisible(false);
        break;
    }
    // Comes last because the captions set above are plain texts, and setting them again drops
    // earlier marks.
    assignAccessKeys();
}

void frmUserData::refillAdapterBox() {
    // The main window's fill selects entries on its way (the first one added,
    // then the watched one): the page takes up only the choice it ends with.
    mainwindow::frmMain *main = mainWindow();
    if (!main)
        return;
    {
        // The blocker lives only to the end of this block, so the box signals again before the
        // single cmbAdapter_Click below.
        const QSignalBlocker blocker(cmbAdapter);
        main->FillAdapterBox(cmbAdapter);
        // The list is taken before anything is added, since AdapterChoicesFor works out its
        // indexes from the number of adapters the fill offered.
        QStringList listed;
        for (int i = 0; i < cmbAdapter->count(); ++i)
            listed << cmbAdapter->itemText(i);
        const AdapterChoices choices =
            AdapterChoicesFor(listed, cmbAdapter->currentIndex(), core::ctx().settings.MonitorAdapter,
                              core::ctx().texts.TxtEveryAdapter);
        // The entries must be appended in this order for choices.selected to point at the right
        // one. The value goes in as item data, which AdapterValue reads.
        for (const AdapterEntry &entry : choices.added)
            cmbAdapter->addItem(entry.text, entry.value);
        cmbAdapter->setCurrentIndex(choices.selected);
    }
    cmbAdapter_Click();
}

QString AdapterValue(const QComboBox *combo) {
    // Valid but empty data is the entry for every adapter; an entry without data is invalid here
    // and stands for its own text. Testing for an empty string instead would turn every adapter
    // into the caption of that entry.
    const QVariant value = combo->currentData();
    return value.isValid() ? value.toString() : combo->currentText();
}

QDBusConnection frmUserData::nmBus() const {
    // The member can supply another bus; without it the calls go to the system bus.
    return networkManagerBus ? networkManagerBus() : QDBusConnection::systemBus();
}

void frmUserData::reportNetworkFailure(const QString &what, const QString &error) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vondrel"), what + error, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("NetworkErrorBox"));
    box.exec();
}

namespace {

// A refused call is shown; an adapter or connection that is not there is
// only noted in the debug log.
enum class Outcome { Done, NothingFound, Refused };

// Success is tested first, then whether there was anything to act on, so only a call that found
// its target and failed is shown to the user.
Outcome OutcomeOf(const nettools::NmResult &r, const QString &what) {
    if (r.ok)
        return Outcome::Done;
    if (!r.found) {
        core::WriteDebugLog(what + r.error, false, false);
        return Outcome::NothingFound;
    }
    return Outcome::Refused;
}

} // namespace

void frmUserData::cmdRelease_Click() {
    const QString type = lblAdaptorInfo[0]->text();
    const QString record = lblAdaptorInfo[0]->property(kTag).toString();
    if (type == QLatin1String("Ethernet")) {
        // Without a record there is no adapter to name, so the call is left out and only the list
        // is filled again.
        if (!record.isEmpty()) {
            const QString what = QStringLiteral("ReleaseIP error ");
            const nettools::NmResult r = nettools::ReleaseIP(nettools::AdapterFromRecord(record), nmBus());
            if (OutcomeOf(r, what) == Outcome::Refused)
                reportNetworkFailure(what, r.error);
        }
    } else if (type == QLatin1String("PPP")) {
        const QString what = QStringLiteral("HangUpConnections error ");
        // No record is needed here: the call is given only the bus, not the adapter chosen.
        const nettools::NmResult r = nettools::HangUpConnections(nmBus());
        if (OutcomeOf(r, what) == Outcome::Refused)
            reportNetworkFailure(what, r.error);
    }
    // Runs after success and failure alike, so the labels and buttons follow the records as they
    // now stand.
    refillAdapterBox();
}

void frmUserData::cmdRenew_Click() {
    const QString type = lblAdaptorInfo[0]->text();
    const QString record = lblAdaptorInfo[0]->property(kTag).toString();
    // Only Ethernet has a renewal. The button is hidden for the other types, and the test keeps
    // the handler harmless if it is called anyway.
    if (type == QLatin1String("Ethernet") && !record.isEmpty()) {
        const QString what = QStringLiteral("IpRenewAddress error ");
        const nettools::NmResult r = nettools::RenewIP(nettools::AdapterFromRecord(record), nmBus());
        if (OutcomeOf(r, what) == Outcome::Refused)
            reportNetworkFailure(what, r.error);
    }
    refillAdapterBox();
}

} // namespace settings
