// The daily automatic speed test: once a minute the main window's timer
// counts idle minutes and, on a quiet line after more than 15 idle minutes,
// runs the test once a day.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace nettools {

// How one idle counter is advanced each minute (core::UpdateIdleCounter;
// tests give their own).
using IdleUpdater = std::function<void(int32_t &)>;

// True when the line is quiet. The speeds are in the unit NetworkSpeed
// chooses (inKbps: off KB/s, on Kbps; none for any other stored text): below
// 50 KB/s down and 4 KB/s up, below 400 and 32 Kbps; never in another unit.
bool LineIsQuiet(std::optional<bool> inKbps, const QString &downloadSpeed, const QString &uploadSpeed);

// Today's date as SpeedTestLastRun holds it ("dd/mm/yyyy").
QString SpeedTestDayText();

// One tick: advances ctx().app.IdleCounter and SpeedTestIdleCounter, then,
// when SpeedTestAuto is not "0", no command-line account runs, no settings
// dialog is loaded and no test ran today: on a quiet line after more than
// 30 idle minutes the counter restarts at a random 0 to 14; after more than
// 15, runTest runs and SpeedTestLastRun becomes today (stored too).
void SpeedTestTimerTick(const IdleUpdater &updateIdle, const std::function<void()> &runTest);

} // namespace nettools
