// The hyperlink label: hover look, leaving, clicks that open the link through
// the fake desktop's browser, the size rule and the stored properties.
#include "base/colors.h"
#include "core/context.h"
#include "core/version.h"
#include "fakebrowser.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/frmabout.h"
#include "ui/hyperlink.h"
#include "ui/velnorbutton.h"
#include "ui/propertybag.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the host, and the link it owns as parent, go before
// the context, the desktop and the environment those two were built on. Keep members that need the
// environment below env.
class HyperLinkTest : public ::testing::Test {
protected:
    // Showing comes last and is waited for, because the tests place the pointer by screen position
    // and send mouse moves, which need an exposed window.
    void SetUp() override {
        host.resize(400, 120);
        host.move(0, 0);
        link = new ui::HyperLink(&host);
        link->move(20, 20);
        link->SetCaption(QStringLiteral("Open my account"));
        link->SetLink(QStringLiteral("http://example.test/account"));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 30000));
    }

    QColor textColor() const { return link->Label()->palette().color(QPalette::WindowText); }

    // Puts the real pointer on the label as well as sending move events, because the hover timer
    // later looks for itself whether the pointer is still there.
    void hover() {
        QLabel *label = link->Label();
        const QPoint c = label->rect().center();
        QCursor::setPos(label->mapToGlobal(c));
        // Two moves: a move to where the pointer already was is not reported.
        QTest::mouseMove(label, QPoint(2, 2));
        QTest::mouseMove(label, c);
    }
    // Only moves the pointer, to 600,500 from the host's corner and so outside its 400 by 120
    // pixels; no event is sent to the label. The hover ends some time later, so callers wait for
    // MouseOut.
    void leave() {
        QCursor::setPos(host.mapToGlobal(QPoint(0, 0)) + QPoint(600, 500));
    }
    void click(Qt::KeyboardModifiers mods = Qt::NoModifier) {
        hover();
        QTest::mouseClick(link->Label(), Qt::LeftButton, mods, link->Label()->rect().center());
    }

    testsupport::TempEnv env;
    fakebrowser::FakeDesktop desktop{env};
    core::ScopedContext context{env.registryPath()};
    QWidget host;
    ui::HyperLink *link = nullptr;
};

} // namespace

TEST_F(HyperLinkTest, HoverShowsTheLinkLookOnceAndEndsWhenThePointerLeaves) {
    link->SetHoverColor(vb::RGB(0, 0, 255));
    QSignalSpy over(link, &ui::HyperLink::MouseOver);
    QSignalSpy out(link, &ui::HyperLink::MouseOut);
    EXPECT_EQ(textColor(), QColor(64, 64, 64));

    // These two hovers send four moves and the direct move after them a fifth, all inside the
    // label, yet MouseOver may be raised only once until the pointer has left.
    hover();
    hover();
    QTest::mouseMove(link->Label(), QPoint(2, 2));
    EXPECT_EQ(over.count(), 1);
    EXPECT_TRUE(link->IsHovering());
    EXPECT_EQ(textColor(), QColor(0, 0, 255));
    EXPECT_TRUE(link->Label()->font().underline());
    EXPECT_EQ(link->Label()->toolTip(), QStringLiteral("http://example.test/account"));
    const QCursor cursor = link->Label()->cursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(12, 5));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));

    // Still over it: the hover goes on once the hover timer has looked again.
    ASSERT_TRUE(testsupport::RunTimersDueWithin(3 * ui::HyperLink::kHoverInterval));
    EXPECT_EQ(out.count(), 0);

    leave();
    ASSERT_TRUE(out.wait(30000));
    EXPECT_EQ(out.count(), 1);
    EXPECT_FALSE(link->IsHovering());
    EXPECT_EQ(textColor(), QColor(64, 64, 64));
    EXPECT_FALSE(link->Label()->font().underline());
    // 64 + 64 * 256 + 64 * 65536 = 4210752, the same grey as before: hovering changes the label's
    // look but must not overwrite the stored colour.
    EXPECT_EQ(link->ForeColor(), 4210752);

    hover(); // a new hover raises MouseOver again
    EXPECT_EQ(over.count(), 2);
}

TEST_F(HyperLinkTest, HoverOptionsAndAnUnderlinedHostFont) {
    // The first three flags are set before the hover. The next two are the underline expected
    // during and after it, and toolTip is the text expected during it.
    struct Case {
        const char *what;
        bool moUnderline, autoToolTip, hostUnderlined;
        bool underlinedWhileOver, underlinedAfter;
        QString toolTip;
    };
    const Case cases[] = {
        {"no underline on hover", false, true, false, false, false, QStringLiteral("http://example.test/account")},
        {"the host's tooltip", true, false, false, true, false, QStringLiteral("Your account online")},
        {"an underlined host font stays underlined", true, true, true, true, true,
         QStringLiteral("http://example.test/account")},
    };
    for (const Case &c : cases) {
        QFont f = host.font();
        f.setUnderline(c.hostUnderlined);
        // The underline is set on the host, not on the link, so the third case shows that the end
        // of a hover goes back to the inherited font instead of just switching the underline off.
        host.setFont(f);
        link->SetMOUnderline(c.moUnderline);
        link->SetAutoToolTip(c.autoToolTip);
        link->setToolTip(QStringLiteral("Your account online"));
        QSignalSpy out(link, &ui::HyperLink::MouseOut);
        hover();
        EXPECT_EQ(link->Label()->font().underline(), c.underlinedWhileOver) << c.what;
        EXPECT_EQ(link->Label()->toolTip(), c.toolTip) << c.what;
        // The hover is ended within the round; otherwise the next hover() would continue it and
        // the new options would be tried on a label that is already hovered.
        leave();
        ASSERT_TRUE(out.wait(30000)) << c.what;
        EXPECT_EQ(link->Label()->font().underline(), c.underlinedAfter) << c.what;
    }
}

TEST_F(HyperLinkTest, AClickOpensTheTrimmedLinkInTheBrowserAndRaisesClickOnce) {
    // The two spaces at either end go, while the inner space and the quotes stay.
    link->SetLink(QStringLiteral("  http://example.test/a b?c=\"d\"  "));
    EXPECT_EQ(link->Link(), QStringLiteral("http://example.test/a b?c=\"d\""));
    QSignalSpy clicked(link, &ui::HyperLink::Click);
    QSignalSpy down(link, &ui::HyperLink::MouseDown);
    QSignalSpy up(link, &ui::HyperLink::MouseUp);
    click(Qt::ControlModifier);
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down.at(0).at(0).toInt(), 1); // left button
    EXPECT_EQ(down.at(0).at(1).toInt(), 2); // control
    EXPECT_EQ(up.count(), 1);
    const std::optional<QStringList> args = desktop.browserArguments();
    ASSERT_TRUE(args.has_value());
    // Exactly two entries: the address arrives as one argument, neither split at its space nor
    // stripped of its quotes.
    EXPECT_EQ(*args, QStringList({QStringLiteral("--new-window"), QStringLiteral("http://example.test/a b?c=\"d\"")}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // the pointer is back
}

// Three spaces are trimmed to an empty link. The click must still raise its signal, but start
// nothing.
TEST_F(HyperLinkTest, AnEmptyLinkOnlyRaisesClick) {
    link->SetLink(QStringLiteral("   "));
    EXPECT_TRUE(link->Link().isEmpty());
    QSignalSpy clicked(link, &ui::HyperLink::Click);
    click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(core::ctx().app.BrowserCode, 0); // no browser looked up
    EXPECT_FALSE(desktop.browserArguments(300).has_value());
}

TEST_F(HyperLinkTest, AFailingLaunchStillRaisesClickAndRestoresThePointer) {
    desktop.removeHandler();
    QSignalSpy clicked(link, &ui::HyperLink::Click);
    click();
    EXPECT_EQ(clicked.count(), 1);
    // An override cursor applies to the whole application until it is restored, so one left behind
    // by the failed launch would stay over all its windows.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(desktop.browserArguments(300).has_value());
}

TEST_F(HyperLinkTest, WithAutoSizeTheControlTakesTheLabelsSizeOtherwiseTheLabelFillsIt) {
    QSignalSpy changed(link, &ui::HyperLink::Change);
    link->SetCaption(QStringLiteral("A much longer caption than before"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(link->size(), link->Label()->sizeHint());
    QFont big = link->Font();
    big.setPointSize(big.pointSize() * 2);
    link->SetFont(big);
    EXPECT_EQ(link->size(), link->Label()->sizeHint());

    link->SetAutoSize(false);
    link->resize(50, 40);
    // Read back rather than taken as 50 by 40, because a widget's size limits can alter a resize.
    // The one-letter caption that follows would shrink the control if AutoSize still applied.
    const QSize fixed = link->size();
    link->SetCaption(QStringLiteral("x"));
    EXPECT_EQ(link->size(), fixed);
    EXPECT_EQ(link->Label()->geometry(), QRect(QPoint(0, 0), fixed));
}

TEST_F(HyperLinkTest, StoredPropertiesLeaveOutDefaultsAndReadBackWithTheReadingDefaults) {
    // The colours are set on the host before the instances are created, so that these pick them up
    // as their defaults.
    QPalette pal = host.palette();
    pal.setColor(QPalette::WindowText, QColor(10, 20, 30));
    pal.setColor(QPalette::Window, QColor(200, 210, 220));
    host.setPalette(pal);

    // A new instance written as it is: its caption and colours are the
    // writing defaults, so they are left out.
    ui::HyperLink fresh(&host);
    ui::PropertyBag bag;
    fresh.WriteProperties(bag);
    EXPECT_TRUE(bag.Keys().isEmpty()) << bag.Keys().join(QLatin1Char(',')).toStdString();
    ui::HyperLink read(&host);
    read.ReadProperties(bag);
    EXPECT_EQ(read.Caption(), QStringLiteral("Hyperlink AX II"));
    EXPECT_EQ(read.ForeColor(), vb::RGB(10, 20, 30));
    EXPECT_EQ(read.BackColor(), vb::RGB(200, 210, 220));
    EXPECT_EQ(read.Link(), QString::fromLatin1(ui::HyperLink::kPlaceholderLink));
    EXPECT_EQ(read.HoverColor(), 255);
    EXPECT_EQ(read.SoundID(), 101);
    EXPECT_TRUE(read.AutoToolTip() && read.SoundOn() && read.MOUnderline() && read.MOPointer() && read.AutoSize());

    // Every other value is written under its name and read back.
    ui::HyperLink custom(&host);
    custom.SetCaption(QStringLiteral("Download the script"));
    custom.SetLink(QStringLiteral("http://example.test/script"));
    custom.SetHoverColor(vb::RGB(1, 2, 3));
    custom.SetAlignment(2);
    custom.SetAppearance(0);
    custom.SetBorderStyle(1);
    custom.SetForeColor(vb::RGB(4, 5, 6));
    custom.SetBackColor(vb::RGB(7, 8, 9));
    custom.SetAutoToolTip(false);
    custom.SetSoundOn(false);
    custom.SetSoundID(7);
    custom.SetMOUnderline(false);
    custom.SetMOPointer(false);
    custom.SetEnabled(false);
    custom.SetAutoSize(false);
    QFont f = host.font();
    f.setItalic(true);
    custom.SetFont(f);
    ui::PropertyBag bag2;
    custom.WriteProperties(bag2);
    // Sixteen setters were called above, each with a value other than the default. Values equal to
    // the default are left out, so a lower count means that a property was not written.
    EXPECT_EQ(bag2.Count(), 16);
    ui::HyperLink back(&host);
    back.ReadProperties(bag2);
    EXPECT_EQ(back.Caption(), QStringLiteral("Download the script"));
    EXPECT_EQ(back.Link(), QStringLiteral("http://example.test/script"));
    EXPECT_EQ(back.HoverColor(), vb::RGB(1, 2, 3));
    EXPECT_EQ(back.Alignment(), 2);
    EXPECT_EQ(back.Appearance(), 0);
    EXPECT_EQ(back.BorderStyle(), 1);
    EXPECT_EQ(back.ForeColor(), vb::RGB(4, 5, 6));
    EXPECT_EQ(back.BackColor(), vb::RGB(7, 8, 9));
    // Joined with or, so a single switch that comes back true fails the check; the first five are
    // on by default, as read above.
    EXPECT_FALSE(back.AutoToolTip() || back.SoundOn() || back.MOUnderline() || back.MOPointer() || back.AutoSize() ||
                 back.Enabled());
    EXPECT_EQ(back.SoundID(), 7);
    EXPECT_TRUE(back.Font().italic());
}

// A setter reports on each call, not only on a change: SetFont, for one, is given the font the
// link already has.
TEST_F(HyperLinkTest, EverySetterReportsItsKey) {
    QSignalSpy changed(link, &ui::HyperLink::PropertyChanged);
    link->SetEnabled(true);
    link->SetFont(link->Font());
    link->SetLink(QStringLiteral("x"));
    link->SetCaption(QStringLiteral("y"));
    link->SetAlignment(1);
    link->SetAutoSize(true);
    link->SetHoverColor(1);
    link->SetAppearance(1);
    link->SetBorderStyle(0);
    link->SetForeColor(1);
    link->SetBackColor(1);
    link->SetAutoToolTip(true);
    link->SetSoundOn(true);
    link->SetMOUnderline(true);
    link->SetMOPointer(true);
    link->SetSoundID(1);
    QStringList keys;
    for (const QList<QVariant> &args : changed)
        keys << args.at(0).toString();
    // The list is compared whole and in call order, so a setter that reports twice, or under
    // another property's key, fails too. SetLink reports HyperLink, not Link.
    EXPECT_EQ(keys, QStringList({"Enabled", "Font", "HyperLink", "Caption", "Alignment", "AutoSize", "HoverColor",
                                 "Appearance", "BorderStyle", "ForeColor", "BackColor", "AutoToolTip", "SoundOn",
                                 "MOUnderline", "MOPointer", "SoundID"}));
}

TEST_F(HyperLinkTest, AboutShowsTheAboutBoxModally) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    // About() blocks until the box is closed, so the checks run from a timer inside its event
    // loop. Until the about box is the active modal widget the cast gives null, and the poll tries
    // again 5 ms later.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<ui::frmAbout *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so the checks run only once. The click then closes the box,
        // without which About() would not return.
        poll.stop();
        seen = box->isVisible() && box->windowModality() == Qt::ApplicationModal &&
               box->txtAbout->toPlainText().startsWith(QString::fromLatin1(core::kProgramTitle));
        QTest::mouseClick(box->cmdExit, Qt::LeftButton, Qt::NoModifier, box->cmdExit->rect().center());
    });
    poll.start();
    link->About(); // returns once the box is closed
    EXPECT_TRUE(seen);
}
