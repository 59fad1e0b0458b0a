#pragma once

#include <QDateTime>

namespace core {

// The time source of the program; tests inject a fixed or stepping clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

} // namespace core
