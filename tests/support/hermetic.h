// The PATH that tests and the processes they start search: the build's
// programs first, then the system folders, never an installed or stray copy
// of pellor or pellor-trafficd.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// The names of this project's programs, which only the build may supply.
const QStringList &OwnProgramNames();

// The system folders that tests take their tools from, in search order.
QStringList SystemFolders();

// A PATH of `folders` in their order, leaving out every program named in
// OwnProgramNames(): a folder that holds one is replaced by a folder made
// under `mirrorRoot` with links to each of its other entries. Folders that
// do not exist are dropped.
QString PathWithoutOwnPrograms(const QStringList &folders, const QString &mirrorRoot);

// The system part of the tests' PATH: PathWithoutOwnPrograms(SystemFolders())
// with mirrors kept for the life of the process, in a folder every user can
// reach.
QString SystemPath();

// The build's folder (VONDREL_BUILD_DIR, else the one this was built in).
QString BuildDir();

// The build's programs' folders, then SystemPath(). The test main sets it as
// the process's PATH, so every child inherits it.
QString HermeticPath();

// A copy of `program` in a folder that every user can enter and run from,
// for a child started under another user's ids (the checkout may lie in a
// folder only its owner enters). Kept for the life of the process; empty
// when the copy fails.
QString ReachableCopy(const QString &program);

// Plants a runnable pellor-trafficd in `folder` (made when missing) that
// writes "ran" to `ranMarker` when started and then waits a minute, so a
// test can prove nothing started it. False when it cannot be written.
bool PlantService(const QString &folder, const QString &ranMarker);

} // namespace testsupport
