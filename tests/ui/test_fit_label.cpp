// Squeezing a text into its designed rectangle: the window font while it
// fits, then the narrow face a pixel smaller at a time, never under the floor.
#include "ui/fit_label.h"
#include "ui/fonts.h"
#include "ui/heading_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

const int kFlags = Qt::AlignLeft | Qt::AlignVCenter;

// The width the text's drawing takes (its ink may reach a pixel past its advance).
int widthIn(const QFont &f, const QString &text) {
    return QFontMetrics(f).boundingRect(QRect(0, 0, 10000, 100), kFlags, text).width();
}

} // namespace

TEST(FitLabel, TextsAreSqueezedOnlyAsFarAsTheirRoomNeeds) {
    const QFont window = ui::WindowFont();
    const QString text = QStringLiteral("Verbleibend: -12345.67 MB");
    const int full = widthIn(window, text);
    struct Case {
        const char *name;
        int room;
        bool same;        // drawn in the window font
        bool fits;        // the result holds the text
    } cases[] = {
        {"room to spare", full + 10, true, true},
        {"exactly its width", full, true, true},
        {"a little short", full - 10, false, true},
        {"a quarter short", full * 3 / 4, false, true},
        {"far too short", full / 3, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QFont f = ui::FittingFont(window, text, QSize(c.room, 17), kFlags);
        EXPECT_EQ(f == window, c.same);
        EXPECT_EQ(widthIn(f, text) <= c.room, c.fits);
        if (!c.same) {
            EXPECT_EQ(QFontInfo(f).family(), ui::NarrowFamily());
            EXPECT_GE(QFontInfo(f).pixelSize(), ui::kFitFloorPixels);
            EXPECT_LE(QFontInfo(f).pixelSize(), 11);
        }
        if (c.fits && !c.same) {
            // The largest size that holds it: one pixel more would not.
            QFont bigger = f;
            bigger.setPixelSize(f.pixelSize() + 1);
            if (f.pixelSize() < 11) {
                EXPECT_GT(widthIn(bigger, text), c.room);
            }
        }
    }
    EXPECT_EQ(ui::FittingFont(window, QString(), QSize(0, 0), kFlags), window);
}

TEST(FitLabel, TheTextStopsWhereTheLabelsFitWidthEnds) {
    ui::FitLabel label(QStringLiteral("Téléchargement"));
    label.setFont(ui::WindowFont());
    label.setGeometry(0, 0, 97, 17);
    EXPECT_EQ(label.shownFont(), label.font());
    EXPECT_EQ(label.textRoom().width(), 97);
    // A bar covers the rectangle from pixel 64 on.
    label.setFitWidth(64);
    EXPECT_EQ(label.textRoom().right(), 63);
    const QFont shown = label.shownFont();
    EXPECT_NE(shown, label.font());
    EXPECT_LE(widthIn(shown, label.text()), 64);
    // Rich text is drawn as a label draws it.
    label.setText(QStringLiteral("<b>Téléchargement en cours</b>"));
    EXPECT_EQ(label.shownFont(), label.font());
}

// A column heading keeps the header's font while its width fits the label's
// room in the section, however low the header row is; only a heading wider
// than its room is squeezed.
TEST(HeadingFont, OnlyTheSectionsWidthNarrowsAHeading) {
    QStandardItemModel model(0, 2);
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    QFont bold = ui::WindowFont();
    bold.setBold(true);
    header.setFont(bold);
    header.setFixedHeight(QFontMetrics(bold).height());
    const QString ping = QStringLiteral("Ping");
    const QString longHeading = QString::fromUtf8("T\u00e9l\u00e9chargement");
    header.resizeSection(0, 80);
    header.resizeSection(1, widthIn(bold, longHeading) / 2 + 12);
    const QFont kept = ui::HeadingFont(&header, 0, ping, bold);
    EXPECT_TRUE(kept == bold) << qPrintable(kept.toString());
    const QFont squeezed = ui::HeadingFont(&header, 1, longHeading, bold);
    EXPECT_EQ(QFontInfo(squeezed).family(), ui::NarrowFamily());
    // The same heading in a section as wide as it needs keeps the font.
    header.resizeSection(1, widthIn(bold, longHeading) + 40);
    const QFont wide = ui::HeadingFont(&header, 1, longHeading, bold);
    EXPECT_TRUE(wide == bold) << qPrintable(wide.toString());
}
