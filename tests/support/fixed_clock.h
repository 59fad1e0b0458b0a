// A clock that tells the time the test sets.
#pragma once

#include "core/clock.h"

#include <QDateTime>

namespace testsupport {

class FixedClock : public core::Clock {
public:
    QDateTime when;
    QDateTime now() const override { return when; }
};

} // namespace testsupport
