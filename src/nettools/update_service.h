// The update service of the program's own server: the action list it sends
// for this build, what each action asks, and the rules a list must meet
// before anything of it is fetched.
#pragma once

#include "core/version.h"
#include "platform/ownfolder.h"

#include <QList>
#include <QString>
#include <optional>

namespace nettools {

// The build number this program reports and compares against.
inline constexpr int kBuildNumber = core::kProgramBuildNumber;

// The address of this build's action list on the role "Server" (https
// unless the role's value names a scheme).
QString UpdateListUrl();

// One action of the list: five fields separated by ";".
struct UpdateAction {
    QString type;        // letters G, R, D, E in any case, anywhere in the field
    QString fileName;    // the file an R opens, in the update folder
    QString url;         // where a G fetches its file from
    QString parameters;  // the server's parameters for R (never passed on)
    QString md5;         // the digest the fetched file must have
    bool get = false, run = false, replace = false, end = false;
};

// The actions of a reply, in order. Only the text between "<action>" (any
// case) and "</action>" counts; the reply ends with "</vondrel>" exactly,
// straight after the last action. Nothing when the reply breaks these rules
// or an action has not exactly five fields.
std::optional<QList<UpdateAction>> ReadActionList(const QString &reply);

// A name that stays inside its folder: not empty, no "/", "\" or NUL, and
// no leading "." (so neither "." nor "..").
bool IsPlainFileName(const QString &name);

// The name a fetched file is saved under: the last segment of the URL's
// path, percent-decoded; empty when that is no plain name.
QString UpdateFileName(const QString &url);

// Whether a file may be fetched from url: https, or the scheme the role
// "Server" is forced to.
bool IsUpdateTransferUrl(const QString &url);

// Whether every action of a list can be carried out safely: each G from an
// allowed address into a plain name, each R naming a file that a G of the
// same or an earlier action fetches.
bool IsSafeActionList(const QList<UpdateAction> &actions);

// <data folder>/Update, made when missing and kept to its owner (0700),
// opened without following a link (core::OpenDataFolder).
platform::OwnFolder OpenUpdateFolder();
// Its path; empty when it cannot be opened.
QString UpdateFolder();

} // namespace nettools
