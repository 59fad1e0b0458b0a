// Sound files played through the desktop's command-line players.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The players tried, in order. A player is used when it is found on PATH.
QStringList SoundPlayers();

// Plays a sound file without waiting for it: starts the first installed player
// with the file as its one argument (no shell). An empty name, a file that
// does not exist or no installed player plays nothing. True when a player was
// started.
bool PlaySoundFile(const QString &file);

} // namespace platform
