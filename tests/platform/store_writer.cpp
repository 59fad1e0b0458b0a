// Test helper: writes to a store file from its own process.
//   platform_store_writer <store file> <tag> [live|wait]
// Writes the shared value "Race\Shared" and the value "Race\<tag>\W<n>" for
// n = 0 .. kWrites-1, each with the race payload; exits 1 on a failed write.
// With "wait", waits after the first pair for a line on its standard input
// (a reader that has seen the shared value lets it go on), so that its
// writes cannot all be over before the reader runs.
// With "live", rewrites the live value NetworkStats with the race payloads
// instead, twenty times over.
#include "platform/race_payload.h"
#include "platform/registry.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <store file> <tag> [live|wait]\n", argv[0]);
        return 2;
    }
    const QString tag = QString::fromLocal8Bit(argv[2]);
    platform::Registry store(QString::fromLocal8Bit(argv[1]));
    const QByteArray mode = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    if (mode == "live") {
        for (int n = 0; n < 20 * racetest::kWrites; ++n) {
            if (!store.setString(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vondrel\\Service"),
                                 QStringLiteral("NetworkStats"), racetest::payload(tag, n % racetest::kWrites))) {
                std::fprintf(stderr, "live write %d of %s failed\n", n, argv[2]);
                return 1;
            }
        }
        return 0;
    }
    const QString key = QStringLiteral("Software\\Vondrel\\Race");
    for (int n = 0; n < racetest::kWrites; ++n) {
        const QString value = racetest::payload(tag, n);
        if (!store.setString(platform::HKEY_CURRENT_USER, key, QStringLiteral("Shared"), value) ||
            !store.setString(platform::HKEY_CURRENT_USER, key + QLatin1Char('\\') + tag,
                             QStringLiteral("W%1").arg(n), value)) {
            std::fprintf(stderr, "write %d of %s failed\n", n, argv[2]);
            return 1;
        }
        if (n == 0 && mode == "wait") {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) {
                std::fprintf(stderr, "%s was not let go on\n", argv[2]);
                return 1;
            }
        }
    }
    return 0;
}
