// The traffic service's running state, as it reads it back from the state
// file or the store, on arbitrary text: what it takes up it writes again
// the same way, and the windows it holds go on counting.
#include "trafficd/counter.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    auto state = trafficd::TrafficState::fromText(text);
    if (!state)
        return 0;
    const QString again = state->toText();
    const auto reread = trafficd::TrafficState::fromText(again);
    if (!reread || reread->toText() != again)
        std::abort();
    for (auto &[key, c] : state->last) {
        for (trafficd::CounterWindow *w : {&c.rx, &c.tx}) {
            const trafficd::Reading last = w->lastReading();
            w->add(trafficd::Reading{last.value + 1000, last.ms + 1000}, 1'000'000'000);
            (void)w->total();
        }
    }
    return 0;
}
