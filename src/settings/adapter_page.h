// The network-adapter page: what the traffic service's adapter records say
// about the chosen adapter, and which buttons its type offers.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QComboBox;

namespace settings {

// The four value labels (type, speed, address, Internet address) and the
// record of the adapter they describe.
struct AdapterLabels {
    QString info[4];
    QString record;   // the adapter record the buttons act on; "" for none
};

// The speed label for a speed field in bits per second: megabits as plain
// decimal text in the locale's form followed by " Mbit" ("10 Mbit",
// "1,5 Mbit" in Dutch); nothing when the field is no number.
std::optional<QString> SpeedText(const QString &bitsPerSecond, const QLocale &locale = QLocale());

// The labels after choosing an adapter. records holds the values
// "Adapter0" to "Adapter9" in slot order ("" for a missing one); selected is
// the chosen list entry (nothing when none is chosen). Every record of at
// least four fields whose name (field 2, without surrounding blanks, as the
// list shows it) equals selected sets the labels its fields reach, a later
// one over an earlier one; labels it does not reach, and all of them when
// none matches, keep what shown held. The record is that of the last match,
// "" when none matches, so that no button acts on an adapter not shown.
AdapterLabels AdapterLabelsFor(const QStringList &records, const std::optional<QString> &selected,
                               const AdapterLabels &shown, const QString &yes, const QString &no,
                               const QLocale &locale = QLocale());

// What the page's list offers beyond the main window's fill: listed holds the
// adapters the fill offered, filledChoice the entry it chose (-1 for none),
// monitored the stored MonitorAdapter. A stored adapter that no record names
// (one unplugged since) is offered as it is stored, then the entry for every
// adapter but loopback, whose value is empty. selected is the entry that
// shows what MonitorAdapter holds.
struct AdapterEntry {
    QString text;
    QString value;
    bool operator==(const AdapterEntry &) const = default;
};
struct AdapterChoices {
    std::vector<AdapterEntry> added;
    int selected = -1;
};
AdapterChoices AdapterChoicesFor(const QStringList &listed, int filledChoice, const QString &monitored,
                                 const QString &everyAdapterText);

// The value the list's chosen entry stands for: the adapter's name, empty
// for every adapter.
QString AdapterValue(const QComboBox *combo);

// The buttons an adapter type offers.
enum class AdapterButtons {
    ReleaseAndRenew,   // "Ethernet": the address is released or renewed
    HangUp,            // "PPP": the release button hangs up dial-up connections
    None,
};
AdapterButtons AdapterButtonsFor(const QString &type);

} // namespace settings
