// The font configuration read ahead on a thread of its own: texts measured
// while it loads measure as they do without it.
#include "platform/ahead.h"
#include "ui/fonts.h"

#include <QFontMetrics>
#include <QString>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>

TEST(FontConfiguration, TextsMeasureTheSameWhileItLoadsAlongside) {
    const QString text = QStringLiteral("Current Network Traffic");
    const int alone = QFontMetrics(ui::WindowFont()).horizontalAdvance(text);
    ASSERT_GT(alone, 0);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto ahead = std::make_unique<platform::AheadJob>(ui::LoadFontConfiguration);
        // The application's own font lookups go on while the job runs.
        const QFont f = ui::DesignFont(QStringLiteral("Arial"), 8 + round);
        EXPECT_GT(QFontMetrics(f).height(), 0);
        EXPECT_EQ(QFontMetrics(ui::WindowFont()).horizontalAdvance(text), alone);
        ahead->wait();
        EXPECT_NE(FcConfigGetCurrent(), nullptr);
    }
    EXPECT_EQ(QFontMetrics(ui::WindowFont()).horizontalAdvance(text), alone);
}
