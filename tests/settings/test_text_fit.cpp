// Every text the program's windows show fits its control's rectangle and
// stays clear of its neighbours, in the four languages, with the widest
// figures the windows can be given. Measured with the controls' own fonts (the
// font table's) on the offscreen platform.
#include "settings_fixture.h"
#include "stats/disk_fixture.h"

#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/log_grid.h"
#include "nettools/frmdisconnect.h"
#include "nettools/frmspeedtest.h"
#include "nettools/frmupdate.h"
#include "nettools/speedtest_data.h"
#include "mainwindow/disk_info_control.h"
#include "stats/disk_counters.h"
#include "ui/status_strip.h"
#include "ui/frmabout.h"
#include "platform/registry.h"
#include "settings/frmlang.h"
#include "settings/frmuserdata.h"
#include "support/tempenv.h"
#include "ui/fit_label.h"
#include "ui/fonts.h"
#include "ui/velnorbutton.h"
#include "ui/velnorbutton_paint.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace {

// A caption as it reads once its access-key marks are taken out.
QString withoutMarks(const QString &caption) {
    // Drops each mark and copies the character after it unread, so "&Fits" becomes "Fits" and a
    // doubled "&&" leaves one "&". A mark at the very end has nothing to underline and stays in
    // the text.
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// A control that shows a text of its own: where the text's ink goes (in the
// parent's coordinates) and whether the control's rectangle holds it.
struct ShownText {
    // The ink is in the coordinates of the control's parent, the same system as the siblings'
    // geometry, so the two can be compared directly.
    QString text;
    QRect ink;
    bool fits = true;
};

// Asks whether the widget would show if its window did, so a window can be measured without being
// on screen.
bool shown(const QWidget *w) { return w->isVisibleTo(w->window()); }

// Gives nothing for an empty label or one that shows a picture. Otherwise it measures the text as
// the label would draw it, rich or plain, first in the label's own coordinates and at the end
// moved into the parent's.
std::optional<ShownText> labelText(const QLabel *l) {
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return std::nullopt;
    // The contents rectangle leaves out the frame but still includes the label's margin, which is
    // therefore taken off by hand.
    const int m = l->margin();
    QRect cr = l->contentsRect().adjusted(m, m, -m, -m);
    QFont font = l->font();
    // A squeezing label draws in its own room with the font it chose.
    if (auto *fit = qobject_cast<const ui::FitLabel *>(l)) {
        cr = fit->textRoom();
        font = fit->shownFont();
        // A font squeezed below the readable floor counts as a fault even if the text then fits.
        // The geometry is already in the parent's coordinates, so this returns before the
        // translation at the end.
        if (QFontInfo(font).pixelSize() < ui::kFitFloorPixels)
            return ShownText{l->text(), l->geometry(), false};
    }
    ShownText s;
    // Follows the label's own choice: with automatic format the text decides whether it is read as
    // HTML.
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich) {
        QTextDocument doc;
        // A text document has a margin of its own by default, which would make the text look
        // larger than the label draws it.
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setHtml(l->text());
        s.text = doc.toPlainText();
        // The width has to be set before the size is asked for, since wrapping changes both width
        // and height.
        if (l->wordWrap())
            doc.setTextWidth(cr.width());
        // Rounded up, so that a text a fraction of a pixel too wide is not taken as fitting.
        const QSize need(static_cast<int>(std::ceil(doc.idealWidth())), static_cast<int>(std::ceil(doc.size().height())));
        s.fits = need.width() <= cr.width() && need.height() <= cr.height();
        // The ink may run past the label's room, so that an overlong text still collides with its
        // neighbours. The bound of 1000 extra pixels just keeps the rectangle reasonable.
        s.ink = QRect(cr.topLeft(), need.boundedTo(QSize(cr.width() + 1000, cr.height() + 1000)));
    } else {
        // A label treats "&" as an access-key mark only when it has a buddy; without one the
        // character is drawn and belongs to the text. The measuring flags below make the same
        // distinction.
        s.text = l->buddy() ? withoutMarks(l->text()) : l->text();
        int flags = static_cast<int>(l->alignment());
        if (l->wordWrap())
            flags |= Qt::TextWordWrap;
        if (l->buddy())
            flags |= Qt::TextShowMnemonic;
        const QFontMetrics fm(font);
        // The result is placed by the alignment flags, so a right-aligned text that is too wide
        // sticks out on the left. Testing containment instead of width catches that, and a text
        // that is too high as well.
        const QRect need = fm.boundingRect(cr, flags, l->text());
        s.fits = cr.contains(need);
        s.ink = need;
    }
    s.ink.translate(l->pos());
    return s;
}

std::optional<ShownText> velnorText(const ui::VelnorButton *b) {
    const QString caption = withoutMarks(b->Caption());
    if (caption.isEmpty())
        return std::nullopt;
    // The caption goes inside the 4-pixel border, wrapped as the button wraps it.
    const QSize room(b->width() - 8, b->height() - 8);
    // The caption wraps to the room's width, so a long one usually fails by height; the width
    // fails when a single word is too long.
    const QSize need = ui::MeasureCaption(caption, b->Font(), room.width());
    ShownText s;
    s.text = caption;
    s.fits = need.width() <= room.width() && need.height() <= room.height();
    // The button paints its whole face, so the whole rectangle counts as covered, not just the
    // caption.
    s.ink = b->geometry();
    return s;
}

// Measures the text of push buttons, check boxes and radio buttons as one line against the room
// the current style leaves beside the frame or the indicator.
std::optional<ShownText> buttonText(const QAbstractButton *b) {
    const QString text = withoutMarks(b->text());
    if (text.isEmpty())
        return std::nullopt;
    QStyleOptionButton opt;
    // Takes the rectangle, state and font from the button, without which the style would answer
    // for an empty rectangle.
    opt.initFrom(b);
    opt.text = b->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(b))
        element = QStyle::SE_RadioButtonContents;
    const QRect room = b->style()->subElementRect(element, &opt, b);
    const QFontMetrics fm(b->font());
    const QSize need(fm.horizontalAdvance(text), fm.height());
    ShownText s;
    s.text = text;
    s.fits = need.width() <= room.width() && need.height() <= room.height();
    // A push button covers its whole rectangle. A check box or radio button covers the indicator
    // and the text and leaves the rest blank: with the text starting at 20 and 30 pixels wide, the
    // ink is 50 wide even in a control of 120. A neighbour may lie over the blank end.
    if (element == QStyle::SE_PushButtonContents)
        s.ink = b->geometry();
    else
        s.ink = QRect(b->pos(), QSize(room.left() + need.width(), b->height()));
    return s;
}

std::optional<ShownText> groupTitle(const QGroupBox *g) {
    const QString title = withoutMarks(g->title());
    if (title.isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    // The style needs to know that both frame and label are drawn, or it may place the title
    // differently.
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.textAlignment = g->alignment();
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const QFontMetrics fm(g->font());
    ShownText s;
    s.text = title;
    // The title must keep the same distance from the right edge as it has from the left: in a box
    // 200 wide with the title starting at 8, the ink has to end before 192.
    const QRect ink(label.left(), label.top(), fm.horizontalAdvance(title), fm.height());
    // The title stays inside the box, clear of its right-hand frame.
    s.fits = ink.right() < g->width() - label.left();
    s.ink = ink.translated(g->pos());
    return s;
}

// The first matching type decides how a widget is measured. The program's own button is tried
// before the general button so that its wrapped caption is measured its own way. An empty result
// means either that the widget has no text or that it is of another kind.
std::optional<ShownText> textOf(const QWidget *w) {
    if (auto *b = qobject_cast<const ui::VelnorButton *>(w))
        return velnorText(b);
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return buttonText(b);
    if (auto *l = qobject_cast<const QLabel *>(w))
        return labelText(l);
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return groupTitle(g);
    return std::nullopt;
}

// What a sibling covers: its text's ink when it is a text control, its whole
// rectangle when it draws a face of its own (bars, lists, fields); a bare
// container covers nothing by itself.
std::optional<QRect> covered(const QWidget *w) {
    if (auto t = textOf(w))
        return t->ink;
    // Labels and group boxes get here when they have no text to measure. The class name is
    // compared exactly, so a widget of a derived class is not taken for a bare container and
    // counts with its whole rectangle.
    if (qobject_cast<const QLabel *>(w) || qobject_cast<const QGroupBox *>(w) ||
        qstrcmp(w->metaObject()->className(), "QWidget") == 0)
        return std::nullopt;
    return w->geometry();
}

// The headings of a table's columns: each within its section, in the font
// the section is drawn with.
// The room a heading's text has in its section, as the style lays it out.
QRect HeadingRoom(const QHeaderView *header, int section, const QString &text) {
    QStyleOptionHeader opt;
    opt.initFrom(header);
    // Laid out as if the section began at 0,0, since callers compare widths and the section's
    // place in the header doesn't matter.
    opt.rect = QRect(0, 0, header->sectionSize(section), header->height());
    opt.text = text;
    opt.section = section;
    return header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
}

// Checks each visible, non-empty heading in the font it is really drawn with: the font its model
// gives for that section, or the header's own if the model gives none. A font below the readable
// floor is a fault as well.
QStringList ClippedHeadings(const QHeaderView *header, const QString &where) {
    QStringList faults;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString text = header->model()->headerData(i, header->orientation()).toString();
        if (text.isEmpty())
            continue;
        const QRect room = HeadingRoom(header, i, text);
        const QVariant sectionFont = header->model()->headerData(i, header->orientation(), Qt::FontRole);
        const QFont font = sectionFont.isValid() ? qvariant_cast<QFont>(sectionFont) : header->font();
        if (QFontInfo(font).pixelSize() < ui::kFitFloorPixels || QFontMetrics(font).boundingRect(room, Qt::AlignCenter, text).width() > room.width())
            faults << where + QStringLiteral(" heading \"") + text + QStringLiteral("\" is cut in its column");
    }
    return faults;
}

// The headings of a table drawn in another font than regular although
// regular holds them within their sections.
QStringList NeedlesslyNarrowHeadings(const QHeaderView *header, const QFont &regular) {
    // The counterpart of ClippedHeadings: that one finds headings too wide for their column, this
    // one finds headings squeezed without need.
    QStringList faults;
    for (int i = 0; i < header->count(); ++i) {
        const QString text = header->model()->headerData(i, header->orientation()).toString();
        const QVariant sectionFont = header->model()->headerData(i, header->orientation(), Qt::FontRole);
        // A heading without a font of its own, or with one equal to the regular font, has not been
        // narrowed and needs no check.
        if (text.isEmpty() || !sectionFont.isValid() || qvariant_cast<QFont>(sectionFont) == regular)
            continue;
        const QRect room = HeadingRoom(header, i, text);
        if (QFontMetrics(regular).boundingRect(room, Qt::AlignCenter, text).width() <= room.width())
            faults << QStringLiteral("heading \"") + text + QStringLiteral("\" is narrowed though it fits");
    }
    return faults;
}

// A framed window's title, whole in the window manager's title bar over
// the window's width.
QStringList ClippedTitle(const QWidget *window, const QString &where) {
    // Child widgets, frameless windows and windows without a title have no title text that could
    // be cut.
    if (!window->isWindow() || window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
        window->windowTitle().isEmpty())
        return {};
    const int need = ui::WindowWidthForTitle(window->windowTitle());
    if (window->width() >= need)
        return {};
    return {where + QStringLiteral(" title \"") + window->windowTitle() +
            QStringLiteral("\" is cut in its title bar (%1 pixels wide, %2 needed)").arg(window->width()).arg(need)};
}

// Every fault under root, one line each, once pending layouts are done.
QStringList ClippedTexts(QWidget *root, const QString &where) {
    // Layout changes are queued as events. Without sending them first, the walk would measure
    // positions from before the last change of text or size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults = ClippedTitle(root, where);
    // Headings are painted by the header and are not widgets, so the walk over the child widgets
    // below would miss them. The fault carries the name of the table that holds the header.
    for (const QHeaderView *header : root->findChildren<QHeaderView *>())
        if (shown(header))
            faults << ClippedHeadings(header, where + QStringLiteral(" ") + header->parentWidget()->objectName());
    // Takes in descendants at any depth. Each shown text goes through three checks: its own
    // control, its ancestors, its siblings.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!shown(w))
            continue;
        const auto t = textOf(w);
        if (!t)
            continue;
        const QString name = where + QStringLiteral(" ") + w->objectName() + QStringLiteral(" \"") + t->text +
                             QStringLiteral("\"");
        if (!t->fits)
            faults << name + QStringLiteral(" is cut in its control");
        // Inside every ancestor up to the window.
        QRect ink = t->ink;
        // Climbs from parent to parent, moving a copy of the ink into each one's coordinates after
        // the check, so the ink and the rectangle always belong to the same system. It stops at
        // the first ancestor the text leaves, giving one line per text, or at the window. The
        // untouched t->ink stays in the parent's coordinates for the sibling check.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!p->rect().contains(ink)) {
                faults << name + QStringLiteral(" runs out of ") + p->objectName();
                break;
            }
            if (p->isWindow())
                break;
            ink.translate(p->pos());
        }
        // Clear of its visible siblings; one stacked above it that fills its
        // background hides whatever it covers.
        bool above = false;
        // Qt keeps child widgets in stacking order, lowest first. Once the loop has passed w
        // itself, the siblings that follow are drawn over it.
        for (QObject *o : w->parentWidget()->children()) {
            auto *sib = qobject_cast<QWidget *>(o);
            if (sib == w)
                above = true;
            // Skips objects that aren't widgets, the control itself, hidden siblings and child
            // windows, which float free of this parent.
            if (!sib || sib == w || !shown(sib) || sib->isWindow())
                continue;
            std::optional<QRect> c = covered(sib);
            // A filled background hides the text under the sibling's whole rectangle, even where
            // the sibling's own text is short. Below w the same sibling would count with its ink
            // alone.
            if (above && sib->autoFillBackground())
                c = sib->geometry();
            if (c && c->intersects(t->ink))
                faults << name + QStringLiteral(" runs into ") + sib->objectName();
        }
    }
    return faults;
}

const char *const kLanguages[] = {"EN", "FR", "NL", "DE"};

// The user's locale that goes with each language, for the figures' form.
QLocale LocaleOf(const char *language) {
    // Any code other than the three tested here gets the American English locale, which is the one
    // meant for "EN".
    const QString code = QString::fromLatin1(language);
    if (code == QLatin1String("FR"))
        return QLocale(QLocale::French, QLocale::Belgium);
    if (code == QLatin1String("NL"))
        return QLocale(QLocale::Dutch, QLocale::Belgium);
    if (code == QLatin1String("DE"))
        return QLocale(QLocale::German, QLocale::Germany);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

class TextFitTest : public ::testing::Test {
protected:
    // Gives the test an empty environment and a new context, so that nothing saved for one
    // language or provider reaches the next. Call it before opening a window.
    void fresh(const char *language) {
        qputenv("VONDREL_NO_SERVICE_START", "1");
        // The old context still refers to the registry path of the old environment, so it goes
        // before the environment is replaced.
        context.reset();
        env = std::make_unique<testsupport::TempEnv>();
        context = std::make_unique<core::ScopedContext>(env->registryPath());
        // Replaced by an empty function so that a window asking to end the program doesn't end the
        // test run.
        mainwindow::forms().endProcess = [](int) {};
        mainwindow::forms().trayHostAvailable = [] { return true; };
        core::SaveSetting("Language", language, "", "-1", platform::HKEY_CURRENT_USER);
        core::SaveSetting("AlwaysOnTop", "0", "", "-1", platform::HKEY_CURRENT_USER);
    }
    void TearDown() override { context.reset(); }

    // Declared before the context, so that it is also destroyed after it.
    std::unique_ptr<testsupport::TempEnv> env;
    std::unique_ptr<core::ScopedContext> context;
};

} // namespace

TEST(FontTable, EveryDesignFaceHasAnInstalledReplacementAtTheDesignedPixelSize) {
    int count = 0;
    const ui::FontReplacement *table = ui::FontTable(&count);
    ASSERT_EQ(count, 4);
    for (const char *face : {"MS Sans Serif", "Arial", "Small Fonts", "MS Serif"}) {
        SCOPED_TRACE(face);
        const QFont f = ui::DesignFont(face, 8);
        // The family is really there: no fallback to another face.
        EXPECT_EQ(QFontInfo(f).family(), ui::ReplacementFamily(face));
        // 8 points at 96 pixels an inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
        EXPECT_EQ(QFontInfo(f).pixelSize(), 11);
        // The face is found whatever its case.
        EXPECT_EQ(ui::ReplacementFamily(QString::fromLatin1(face).toUpper()), ui::ReplacementFamily(face));
    }
    EXPECT_EQ(table[0].designFace, QString("MS Sans Serif"));
    // A face that isn't in the table keeps its own name.
    EXPECT_EQ(ui::ReplacementFamily("Marlett"), QString("Marlett"));
    // Sizes in points at 96 pixels an inch, rounded as the windows did.
    EXPECT_EQ(ui::DesignPixelSize(7), 9);
    EXPECT_EQ(ui::DesignPixelSize(8), 11);
    // 14 * 96 / 72 is 18.67, rounded up to 19, while 7 points give 9.33 and are rounded down to 9.
    EXPECT_EQ(ui::DesignPixelSize(14), 19);
    EXPECT_TRUE(ui::DesignFont("Arial", 8, true).bold());
}

TEST(FontTable, TheWindowFontAveragesTheDesignFontsWidth) {
    // "MS Sans Serif" 8 pt: 13-pixel cells, about 5 pixels a character on
    // average, and digits of 6 pixels.
    const QFontMetricsF fm(ui::WindowFont());
    EXPECT_LE(fm.height(), 13.5);
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // The tolerance lets the average letter be 4.7 to 5.9 pixels wide. A replacement font outside
    // that would make the widths measured by the other tests mean little for the design.
    EXPECT_NEAR(fm.horizontalAdvance(lower) / lower.size(), 5.3, 0.6);
    EXPECT_NEAR(fm.horizontalAdvance(QStringLiteral("0123456789")) / 10, 6.0, 0.5);
}

// Tests the checker itself: one window holds known faults beside controls that are in order, and
// the walk must name the former and stay silent on the latter. If this test fails, the results of
// the window tests below can't be relied on.
TEST(TextFit, TheWalkFindsCutTextsOverlapsAndTextsOutsideTheirFrame) {
    QWidget window;
    window.setFont(ui::WindowFont());
    window.resize(340, 100);
    auto *frame = new QGroupBox(QStringLiteral("Details"), &window);
    frame->setObjectName("frame");
    frame->setGeometry(0, 0, 200, 60);
    auto *cut = new QLabel(QStringLiteral("Verbleibend: -12345.67 MB"), frame);
    // The object names are what the fault lines are searched for below, so each must differ from
    // the others and from the words in the messages.
    cut->setObjectName("cut");
    cut->setGeometry(8, 20, 60, 17);
    auto *left = new QLabel(QStringLiteral("Used: 22586.17 MB"), frame);
    left->setObjectName("left");
    left->setGeometry(150, 38, 180, 17);   // wide enough, but past the frame's edge
    auto *neighbour = new QLabel(QStringLiteral("Left"), frame);
    neighbour->setObjectName("neighbour");
    neighbour->setGeometry(8, 38, 40, 17);
    auto *under = new QLabel(QStringLiteral("Upstream"), frame);
    under->setObjectName("under");
    // Starts at 120 on the same row as the label at 150, so its text runs into that one's without
    // either control being hidden.
    under->setGeometry(120, 38, 40, 17);
    auto *fits = new QCheckBox(QStringLiteral("&Fits"), &window);
    fits->setObjectName("fits");
    fits->setGeometry(210, 10, 120, 20);
    // Passes only if the font the label picks fits its room and stays at or above the readable
    // floor.
    auto *squeezed = new ui::FitLabel(QStringLiteral("Downstream Geschwindigkeit:"), &window);
    squeezed->setObjectName("squeezed");
    squeezed->setGeometry(210, 70, 112, 17);
    // A name running under the next column, which fills its background above it.
    auto *hidden = new QLabel(QStringLiteral("Tous les lecteurs"), &window);
    hidden->setObjectName("hidden");
    hidden->setGeometry(0, 80, 100, 17);
    // Created after the hidden label, so it is stacked above it. Its text is right-aligned and
    // ends near x 126, beyond the other's text; just the filled background, from x 60 on, makes
    // the two meet.
    auto *filled = new QLabel(QStringLiteral("1 GB"), &window);
    filled->setObjectName("filled");
    filled->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filled->setAutoFillBackground(true);
    filled->setGeometry(60, 80, 66, 17);
    window.setWindowTitle(QStringLiteral("Vondrel"));
    const QString faults = ClippedTexts(&window, "w").join('\n');
    EXPECT_FALSE(faults.contains("title")) << qPrintable(faults);
    // A title longer than the window manager's bar shows over the width.
    QWidget titled;
    titled.setWindowTitle(QStringLiteral("Verbinding verbreken..."));
    titled.resize(248, 100);
    // Compares the whole list, so the title has to be the one fault found in an otherwise empty
    // window.
    EXPECT_EQ(ClippedTexts(&titled, "t").join('\n'),
              QStringLiteral("t title \"Verbinding verbreken...\" is cut in its title bar (248 pixels wide, %1 needed)")
                  .arg(ui::WindowWidthForTitle(titled.windowTitle())));
    // Exactly the needed width is enough; the check refuses only less.
    titled.resize(ui::WindowWidthForTitle(titled.windowTitle()), 100);
    EXPECT_TRUE(ClippedTexts(&titled, "t").isEmpty());
    EXPECT_TRUE(faults.contains("cut \"Verbleibend: -12345.67 MB\" is cut in its control")) << qPrintable(faults);
    EXPECT_TRUE(faults.contains("left \"Used: 22586.17 MB\" runs out of frame")) << qPrintable(faults);
    EXPECT_TRUE(faults.contains("left \"Used: 22586.17 MB\" runs into under")) << qPrintable(faults);
    EXPECT_FALSE(faults.contains("neighbour")) << qPrintable(faults);
    EXPECT_FALSE(faults.contains("fits")) << qPrintable(faults);
    EXPECT_FALSE(faults.contains("squeezed")) << qPrintable(faults);
    EXPECT_FALSE(faults.contains("Details")) << qPrintable(faults);
    EXPECT_TRUE(faults.contains("hidden \"Tous les lecteurs\" runs into filled")) << qPrintable(faults);
    // The collision is reported for the covered label alone. The one on top is readable and must
    // not be named.
    EXPECT_FALSE(faults.contains("filled \"1 GB\"")) << qPrintable(faults);
}

TEST_F(TextFitTest, MainWindowHoldsItsWidestFiguresInEveryLanguage) {
    // The display types' rows, each with figures past 10 000 MB, a negative
    // remainder and the billing period, and speeds past 1 000 KB/s.
    const char *providers[] = {"Telenet", "Belcenter", "Tele2", "Other", "Tudelft", "Dommel", "Chello"};
    for (const char *language : kLanguages) {
        for (const char *provider : providers) {
            SCOPED_TRACE(std::string(language) + " " + provider);
            fresh(language);
            core::SaveSetting("NetworkTotals", "1", "", "-1", platform::HKEY_CURRENT_USER);
            // The starting reading, with both byte counters at zero, in place before the window
            // loads.
            core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service",
                                             "NetworkStats", "20261212;0;0;100");
            mainwindow::frmMain *w = mainwindow::forms().main();
            w->Form_Load();
            core::Context &c = core::ctx();
            c.settings.ProviderKey = provider;
            c.settings.ProviderShortName = provider;
            c.settings.DetailsSize = "0";
            // Put in after Form_Load and before SetProviderValues, which is the call that brings
            // them to the window.
            core::UsageStats &s = c.stats;
            s.MaxTotal = "10240.5";
            s.UsedTotal = "22586.17";
            s.LogTotal = "22586.17";
            s.MaxUpstream = "10240.5";
            s.UsedUpstream = "22586.17";
            s.MaxDownstream = "10240.5";
            s.UsedDownstream = "22586.17";
            s.MaxPack = "10240.5";
            s.UsedPack = "22586.17";
            s.Total = "220";
            s.Upstream = "220";
            s.Price = "1234.56";
            s.Period = "31";
            s.PeriodDay = "12";
            s.Date = "28/12/2026 23:59";
            s.SiteURL = "http://users.telenet.be/jan.janssens-vandenbroucke";
            s.SiteMax = "10240.5";
            s.SiteUsed = "22586.17";
            w->SetProviderValues();
            // 12 345 MB sent and received in a day, 1 234 KB/s each way.
            core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service",
                                             "NetworkStats", "20261212;12944670000;12944670000;101");
            // The speed comes from the difference between two readings. The next one is 1264200
            // bytes higher in each direction and its last figure goes from 101 to 102; 1264200 /
            // 1024 is about 1234 KB.
            w->Stats_Timer();
            core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service",
                                             "NetworkStats", "20261212;12945934200;12945934200;102");
            w->Stats_Timer();
            // Guards the test's own premise: if the speed were still zero or short, the layout
            // would pass without having been tried with wide figures.
            ASSERT_TRUE(w->lblDownloadSpeed->text().startsWith("1")) << qPrintable(w->lblDownloadSpeed->text());
            ASSERT_GE(w->lblDownloadSpeed->text().size(), 12) << qPrintable(w->lblDownloadSpeed->text());
            // The log grid shown with the headings of the provider's log.
            if (!w->Grid->isVisibleTo(w))
                w->cmdLogs_Click();
            // The walk skips hidden widgets, so a grid that stayed closed would leave its headings
            // unchecked without any fault.
            ASSERT_TRUE(w->Grid->isVisibleTo(w));
            w->LoadProviderLog(QString::fromLatin1(provider));
            const QStringList faults = ClippedTexts(w, QString::fromLatin1(language));
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
            // A log heading is squeezed only where the grid's own bold font
            // does not fit its column.
            const QStringList narrowed = NeedlesslyNarrowHeadings(w->Grid->horizontalHeader(),
                                                                  w->Grid->logModel()->headerFont());
            EXPECT_TRUE(narrowed.isEmpty()) << qPrintable(narrowed.join('\n'));
            // A caption and the value after it read as two words ("Empfangen: 175,27 MB").
            const std::pair<QLabel *, QLabel *> pairs[] = {
                {w->lblNetworkSent, w->lblSentMB},           {w->lblNetworkReceived, w->lblReceivedMB},
                {w->lblNetworkDownstream, w->lblDownloadSpeed}, {w->lblNetworkUpstream, w->lblUploadSpeed},
                {w->lblDetails[0], w->lblMax[0]},            {w->lblDetails[1], w->lblMax[1]}};
            // The list holds caption and value side by side; pairs this provider doesn't show, or
            // shows without a value, are passed over.
            for (const auto &[caption, value] : pairs) {
                const std::optional<ShownText> text = labelText(caption);
                if (!text || !shown(caption) || value->text().isEmpty())
                    continue;
                auto *fit = qobject_cast<ui::FitLabel *>(caption);
                ASSERT_TRUE(fit);
                // One space in the caption's own, possibly squeezed, font is the least gap that
                // still reads as a word break.
                const int blank = QFontMetrics(fit->shownFont()).horizontalAdvance(QLatin1Char(' '));
                // A QRect's right() is the last pixel inside it, hence the + 1. With the ink
                // ending at 99 and the value's text room starting at 103, the gap is 103 - 100 = 3
                // pixels.
                EXPECT_GE(value->x() + value->margin() - (text->ink.right() + 1), blank)
                    << qPrintable(caption->objectName() + ": " + caption->text() + value->text());
            }
            // Only ever as high as its blocks.
            EXPECT_EQ(w->maximumHeight(), w->minimumHeight());
            // The messages below are tried with one provider, so once in each language.
            if (qstrcmp(provider, "Telenet") != 0)
                continue;
            // Every message the status bar gives, beside the date.
            const core::LangTexts &t = c.texts;
            const QString messages[] = {
                t.TxtStatusReady, t.TxtStatusUpdating, lang::StatusAccessingServerText(), t.TxtStatusReadingData,
                t.TxtStatusReadingLog, t.TxtStatusStatsUpdated, t.TxtStatusReadingWebspace, t.TxtStatusUpdateFailed,
                t.TxtNoTrafficService, t.TxtStoreReadOnly, t.TxtEnterLoginPassword, t.TxtCheckingForUpdate,
                t.TxtNoUpdateScheduled, t.TxtNextUpdateIn + QStringLiteral("999") + t.TxtMinutesSuffix,
                lang::ServerUnreachableText(), lang::SiteErrorText(), t.TxtNoBrowserFound, t.TxtDisconnectFailed};
            for (const QString &message : messages) {
                // An empty message would be skipped by the walk and pass without testing anything.
                ASSERT_FALSE(message.isEmpty());
                w->SetStatusText(1, message);
                // The status bar is the root here, so the walk measures its children alone, but
                // still follows each text up to the window.
                const QStringList status = ClippedTexts(w->staStatus, QString::fromLatin1(language));
                EXPECT_TRUE(status.isEmpty()) << qPrintable(status.join('\n'));
            }
        }
    }
}

TEST(TextFit, EverySettingsPageHoldsItsTextsInEveryLanguage) {
    // A set keeps equal texts once, so its size at the end tells how many languages gave a text of
    // their own. Had the language not changed, the same texts would have been measured four times.
    QSet<QString> titles;
    for (const char *language : kLanguages) {
        SCOPED_TRACE(language);
        settingstest::DialogMachine machine;
        machine.store("Language", language);
        // The language is stored and applied before the form is opened, so the form is built with
        // the right texts.
        lang::ApplyLanguage(false, QString());
        settings::frmUserData *form = machine.open();
        ASSERT_NE(form, nullptr);
        titles << form->windowTitle() + form->Tree->topLevelItem(0)->text(0);
        int pages = 0;
        // The iterator visits nested entries as well as top-level ones, and each click brings up
        // the page that is then measured.
        for (QTreeWidgetItemIterator it(form->Tree); *it; ++it) {
            form->Tree_NodeClick(*it);
            ++pages;
            const QStringList faults = ClippedTexts(form, QString::fromLatin1(language) + " " + (*it)->text(0));
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        }
        // Keeps the test from passing on an empty or shortened tree.
        EXPECT_GE(pages, 15);
        // Closed and flushed while the machine still exists, since the next language starts with a
        // new one.
        form->close();
        settingstest::DialogMachine::flush();
    }
    // Each language really showed its own texts.
    EXPECT_EQ(titles.size(), 4);
}

TEST_F(TextFitTest, EveryWizardStepHoldsItsTextsInEveryLanguage) {
    const char *names[] = {"English", "Français", "Nederlands", "Deutsch"};
    QSet<QString> providerPrompts;
    for (const char *language : names) {
        SCOPED_TRACE(language);
        // Starts from English each time; the language under test is picked in the wizard itself,
        // as a user would do it.
        fresh("EN");
        settings::frmLang *w = settings::OpenFirstRunWizard();
        w->cmbLanguage->setCurrentText(QString::fromUtf8(language));
        // A Belgian provider with account types, so every step has all it can show.
        for (int step = 0; step < settings::frmLang::kPanels; ++step) {
            if (step > 0) {
                w->cmbProviders->setCurrentText("SurfADSL Belgium");
                w->ShowStep(step);
                // Shown by hand after the step is set, because the walk passes over hidden widgets
                // and these two would then go unmeasured.
                w->cmbType->setVisible(true);
                w->lblTypeEnter->setVisible(true);
            }
            if (step == 1)
                providerPrompts << w->lblProviderEnter->text();
            const QStringList faults = ClippedTexts(w, QString::fromUtf8(language) + " step " + QString::number(step));
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        }
        // Deleted before the next round, where fresh() replaces the context the wizard was opened
        // in.
        delete w;
    }
    // Each language really showed its own texts (the German wizard speaks English).
    EXPECT_EQ(providerPrompts.size(), 3);
}

// The disk monitor with the widest figures its drives can show and its bold
// total row, in every language under its user's locale.
TEST(TextFit, TheDiskMonitorHoldsItsTextsInEveryLanguage) {
    QSet<QString> totals;
    for (const char *language : kLanguages) {
        SCOPED_TRACE(language);
        // In force before any figure is written, so that decimal signs and digit grouping follow
        // the user's locale.
        const testsupport::ScopedLocale locale(LocaleOf(language));
        disktest::DiskMachine m;
        m.addDisk("sda", {"sda1"});
        m.addDisk("sdb", {"sdb1"});
        m.label("Sauvegarde", "sdb1");
        m.setMounts(disktest::DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                    disktest::DiskMachine::mountLine(28, "8:17", "/data", "ext4", "/dev/sdb1"));
        m.setSpace("/", disktest::MB(999000), disktest::MB(998000));
        m.setSpace("/data", disktest::MB(9990000), disktest::MB(9980000));
        // Turns on every optional part of a row listed here, so that the texts compete for the
        // room at its fullest.
        core::SettingsValues &s = m.context().settings;
        for (QString *flag : {&s.ShowFree, &s.ShowTotal, &s.ShowUsed, &s.ShowRW, &s.ShowSpeed, &s.ShowVolumeName,
                              &s.DrivePanelShowAll})
            *flag = QStringLiteral("1");
        s.DiskAlwaysOnTop = QStringLiteral("0");
        s.DiskTransparent = QStringLiteral("0");
        s.DriveList = QStringLiteral("0;3;4;");
        core::SaveSetting("Language", language, "", "-1", platform::HKEY_CURRENT_USER);
        lang::ApplyLanguage(false, QString());
        stats::SetDriveShowProperties();
        stats::FillHardDiskVolumeInfo();
        // Overwrites the speeds once the volume records have been filled and before InitForm
        // builds the rows from them.
        for (core::DiskStatRecord &r : m.disks().DiskStat)
            r.Speed = 999;
        mainwindow::frmDiskInfo w;
        w.InitForm();
        // One row for each of the two drives, with the total row kept apart. Fewer would mean that
        // a drive was left out of the measuring.
        ASSERT_EQ(w.ctlDiskInfo.size(), 2);
        totals << w.ctlDiskInfoTotal->lblVolumeName->text();
        // Each row is first walked by itself, so that a fault carries the row's name. The walk
        // over the whole window afterwards also catches what lies outside the rows.
        for (QWidget *row : w.findChildren<mainwindow::DiskInfoControl *>()) {
            const QStringList faults = ClippedTexts(row, QString::fromLatin1(language) + " " + row->objectName());
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        }
        const QStringList faults = ClippedTexts(&w, QString::fromLatin1(language));
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
    }
    EXPECT_EQ(totals.size(), 4);
}

// The speed test with a history of the widest figures, the about box, the
// update window and the disconnect question, in every language under its
// user's locale.
TEST_F(TextFitTest, TheSpeedTestAboutAndUpdateWindowsHoldTheirTextsInEveryLanguage) {
    QSet<QString> headings;
    for (const char *language : kLanguages) {
        SCOPED_TRACE(language);
        const testsupport::ScopedLocale locale(LocaleOf(language));
        fresh(language);
        lang::ApplyLanguage(false, QString());
        {
            // The braces close the file, and so write out its buffer, before the window opens and
            // reads the log.
            QFile log(nettools::SpeedTestLogPath());
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            log.write("28/12/2026 23:59:59;123456.7;65432.1;999\n01/01/2026 00:00:00;99999.9;99999.9;100\n");
        }
        // Each size is a layout of its own with other column widths, so headings that fit in one
        // may be cut in another.
        for (const char *size : {"0", "1", "2", "3"}) {
            SCOPED_TRACE(size);
            core::ctx().settings.SpeedTestSize = size;
            // Declared before the speed test window, which is opened from it, so that it is
            // destroyed later.
            QWidget main;
            nettools::frmSpeedTest speed;
            speed.OpenFrom(&main);
            headings << speed.Grid->horizontalHeaderItem(1)->text();
            const QStringList faults = ClippedTexts(&speed, QString::fromLatin1(language) + " speed test");
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
            // A heading is squeezed only where the grid's own bold font does
            // not fit its column: "Ping" keeps it in every language.
            const QHeaderView *header = speed.Grid->horizontalHeader();
            const QStringList narrowed = NeedlesslyNarrowHeadings(header, header->font());
            EXPECT_TRUE(narrowed.isEmpty()) << qPrintable(narrowed.join('\n'));
            // Column 3 holds the short "Ping" heading. Checking it by name makes sure that one
            // long heading doesn't cause its neighbours to be squeezed too.
            const QFont ping = speed.Grid->horizontalHeaderItem(3)->font();
            EXPECT_TRUE(ping == header->font()) << qPrintable(ping.toString());
        }
        ui::frmAbout about(nullptr);
        about.show();
        about.ActivateForm();
        QStringList faults = ClippedTexts(&about, QString::fromLatin1(language) + " about box");
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        nettools::frmUpdate update;
        // Replaced before the window is shown, so that an update can't end the test run.
        update.EndProgram = [] {};
        update.show();
        update.ActivateForm(true);
        faults = ClippedTexts(&update, QString::fromLatin1(language) + " update window");
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        about.hide();
        update.hide();
        // Not shown by hand: the walk asks what would be visible in the window, so it can measure
        // the question either way.
        auto *question = new nettools::frmDisconnect(nullptr);
        question->ActivateForm();
        faults = ClippedTexts(question, QString::fromLatin1(language) + " disconnect question");
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
        delete question;
    }
    EXPECT_EQ(headings.size(), 2);   // Dutch and German say "Download" too
}
