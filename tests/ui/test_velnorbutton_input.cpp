// The push button under input: mouse, keys, access keys, hover tracking,
// sounds and links, on a real window of the offscreen platform.
#include "core/context.h"
#include "core/debuglog.h"
#include "fakebrowser.h"
#include "platform/sound.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

using ui::ButtonPicture;
using ui::VelnorButton;

// Receives the links the desktop is asked to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    // Optional hook, run after the address is stored, so a hook that closes the window still
    // leaves the address in urls. An empty function is skipped.
    std::function<void()> onOpen;
public slots:
    // QDesktopServices finds this slot by the name "open" passed to setUrlHandler. That lookup
    // goes through the meta-object, so the name, the QUrl parameter, Q_OBJECT and the moc include
    // at the end of the file must stay in step.
    void open(const QUrl &url) {
        urls << url;
        if (onOpen)
            onOpen();
    }
};

namespace {

// The pointer's parking place, well outside the 300 by 120 window, so that no button is hovered
// until a test moves the pointer.
const QPoint kFarAway(5000, 5000);

// Notes when the display's own move event (not one a test sends) to a global
// position is delivered, to whichever window or widget takes it.
class DisplayMoveSeen : public QObject {
public:
    // A filter on the application object sees an event before its receiver does, whichever widget
    // that is. Create the watcher before moving the pointer, or the move could be missed.
    explicit DisplayMoveSeen(QPoint global) : global_(global) { qApp->installEventFilter(this); }
    ~DisplayMoveSeen() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    // spontaneous() is true for events from the window system and false for those passed to
    // sendEvent, which is how the hand-made move in moveTo is told apart. The position is rounded
    // to whole pixels before the comparison.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseMove && event->spontaneous() &&
            static_cast<QMouseEvent *>(event)->globalPosition().toPoint() == global_)
            seen = true;
        // Returning false lets the event travel on to its receiver; the button must still get the
        // move.
        return false;
    }

private:
    QPoint global_;
};

// Packs a pixel with red in the lowest byte, the order in which the ui colour values are compared
// here: red 255, green 128, blue 0 gives 0x0080FF.
uint32_t at(const QImage &img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16;
}

class ButtonInput : public ::testing::Test {
protected:
    // The pointer is parked before the window appears so that no hover starts by itself, and the
    // log is connected before show so that it misses nothing. A failed wait here keeps the test
    // body from running, but TearDown still runs.
    void SetUp() override {
        QCursor::setPos(kFarAway);
        window = new QWidget;
        // Closing the window then deletes it by a posted event, and its children go with it. The
        // test that closes the window from a handler relies on this.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(300, 120);
        button = new VelnorButton(window, QStringLiteral("cmdSave"));
        button->ApplyWindowDesign();
        // The ampersand makes Alt+S the access key that later tests press.
        button->SetCaption(QStringLiteral("&Save"));
        // At 75 by 25 the local pixels run from 0 to 74 across and 0 to 24 down, so x 75 and y 25
        // are the first positions outside.
        button->setGeometry(20, 20, 75, 25);
        // A second widget that can take the focus away from the button.
        other = new QLineEdit(window);
        other->setGeometry(120, 20, 100, 25);
        record(button);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        window->activateWindow();
        // Keyboard focus and access keys need an active window, so being exposed is not enough.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    }
    // If a handler has already closed the window, the pointer is null and the delete does nothing.
    // Deletions still queued are then carried out here, so that none reaches into the next test.
    void TearDown() override {
        QCursor::setPos(kFarAway);
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Turns each signal into one line of text holding its name and arguments, so that a test can
    // compare order and values in one go. Left button, Shift and Control, at 5,6 gives "MouseDown
    // 1 3 5 6".
    void record(VelnorButton *b) {
        // Whole numbers print without a decimal part, so 5.0f becomes "5" and the expected strings
        // can be written plainly.
        auto xy = [](float x, float y) { return QStringLiteral(" %1 %2").arg(x).arg(y); };
        QObject::connect(b, &VelnorButton::Click, [this] { log << "Click"; });
        QObject::connect(b, &VelnorButton::KeyDown, [this](int k, int s) { log << QStringLiteral("KeyDown %1 %2").arg(k).arg(s); });
        QObject::connect(b, &VelnorButton::KeyPress, [this](int k) { log << QStringLiteral("KeyPress %1").arg(k); });
        QObject::connect(b, &VelnorButton::KeyUp, [this](int k, int s) { log << QStringLiteral("KeyUp %1 %2").arg(k).arg(s); });
        QObject::connect(b, &VelnorButton::MouseDown, [this, xy](int bt, int s, float x, float y) {
            log << QStringLiteral("MouseDown %1 %2").arg(bt).arg(s) + xy(x, y);
        });
        QObject::connect(b, &VelnorButton::MouseUp, [this, xy](int bt, int s, float x, float y) {
            log << QStringLiteral("MouseUp %1 %2").arg(bt).arg(s) + xy(x, y);
        });
        QObject::connect(b, &VelnorButton::MouseIn, [this](int s) { log << QStringLiteral("MouseIn %1").arg(s); });
        QObject::connect(b, &VelnorButton::MouseOut, [this](int s) { log << QStringLiteral("MouseOut %1").arg(s); });
    }

    // Counts by the start of the line, so "Click" finds clicks, "MouseDown 1 0 8 8" one exact
    // event, and "Mouse" the down, up, in and out events together.
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &e : log)
            n += e.startsWith(prefix);
        return n;
    }

    // Puts the pointer on the button at a local position and tells the button.
    void moveTo(QPoint local, Qt::MouseButtons held = Qt::NoButton) {
        // Worked out once, before the wait, because a handler may destroy the button while events
        // are being processed.
        const QPoint target = button->mapToGlobal(local);
        DisplayMoveSeen seen(target);
        QCursor::setPos(target);
        // The display moves the pointer on its own time; a loaded one can
        // still report the last position when the button asks for it. Its
        // own move event must have reached the button too: left queued, it
        // would come in the middle of what the test does next (after a
        // leave, it would bring the hover back).
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == target && seen.seen; }, 30000))
            << "the pointer did not reach " << target.x() << "," << target.y();
        if (!button)
            return;   // a handler of that move closed the window
        // The display's move is followed by one sent straight to the button, which carries the
        // mouse buttons the caller says are held. A move has no button of its own, hence NoButton
        // next to the held set.
        QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(button->mapToGlobal(local)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    }

    // Moves the pointer away and waits for the button to notice. The wait ends on MouseOut, so the
    // button must be hovering first; both callers use moveTo before this. The spy is connected
    // before the move so that the signal cannot slip past.
    void leave() {
        QSignalSpy out(button.data(), &VelnorButton::MouseOut);
        QCursor::setPos(kFarAway);
        ASSERT_TRUE(out.wait(30000));
    }

    // Interior pixel of the rounded face at rest and pressed, from the face rules.
    uint32_t restingInterior(int y) const {
        // The face starts from the button's back colour, resolved through the palette and shaded
        // by 48.
        const uint32_t base = ui::ShadeColor(ui::TranslateSysColor(button->BackColor(), button->palette()), 48);
        // The gradient spreads a shade of 25 over the height. At height 25 the step is 1, so row 0
        // is shaded by 0 and row 12 by -12. Halves round to the even number: at height 10, row 1
        // gives -2.5 and so -2.
        const float step = 25.0f / float(button->height());
        return ui::ShadeColor(base, int(std::nearbyint(-step * float(y))));
    }
    uint32_t pressedInterior(int y) const {
        // The pressed face begins with the same base, shaded by a further -32.
        const uint32_t base =
            ui::ShadeColor(ui::ShadeColor(ui::TranslateSysColor(button->BackColor(), button->palette()), 48), -32);
        // Here the gradient runs the other way, with a range of 15. At height 25 the step is 0.6,
        // so row 0 gets -15 and row 12 gets -0.6 times 13, which is -7.8 and rounds to -8.
        const float step = 15.0f / float(button->height());
        return ui::ShadeColor(base, int(std::nearbyint(-step * float(button->height() - y))));
    }

    // Both guarded pointers turn null when their widget is destroyed. Tests read that as proof
    // that the window and its button are gone.
    QPointer<QWidget> window;
    QPointer<VelnorButton> button;
    // A plain pointer to a child of the window; it is valid only while that window lives.
    QLineEdit *other = nullptr;
    // Events in the order they were raised. SetUp does not empty it, so a test with several cases
    // clears it before each one.
    QStringList log;
};

// ---- Mouse -------------------------------------------------------------------

TEST_F(ButtonInput, MouseReleaseInsideClicksOnceExceptForTheRightButton) {
    // The codes are 1, 2 and 4 for left, right and middle. The right button reports its down and
    // up events but neither presses the button nor clicks.
    struct Case { Qt::MouseButton qt; int code; int clicks; } cases[] = {
        {Qt::LeftButton, 1, 1}, {Qt::RightButton, 2, 0}, {Qt::MiddleButton, 4, 1}};
    for (const auto &c : cases) {
        log.clear();
        QTest::mousePress(button, c.qt, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 6));
        EXPECT_EQ(button->IsDown(), c.code != 2) << c.code;
        QTest::mouseRelease(button, c.qt, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 6));
        EXPECT_FALSE(button->IsDown());
        // The 3 is Shift (1) plus Control (2). Click comes between the two mouse events, so a
        // handler of Click runs before MouseUp is raised.
        QStringList expected{QStringLiteral("MouseDown %1 3 5 6").arg(c.code)};
        if (c.clicks)
            expected << "Click";
        expected << QStringLiteral("MouseUp %1 3 5 6").arg(c.code);
        EXPECT_EQ(log, expected) << c.code;
    }
}

TEST_F(ButtonInput, PressReleasedOutsideGivesNoClick) {
    // The first three points lie just past the right, left and bottom edges of the 75 by 25
    // button, to catch a bound that is off by one; the last is far away.
    for (QPoint outside : {QPoint(75, 5), QPoint(-1, 5), QPoint(5, 25), QPoint(200, -40)}) {
        log.clear();
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
        EXPECT_EQ(count("Click"), 0) << outside.x() << "," << outside.y();
        // The release is reported even outside the button; it is just the click that is dropped.
        EXPECT_EQ(count("MouseUp 1"), 1);
        EXPECT_FALSE(button->IsDown());
    }
}

TEST_F(ButtonInput, PointerLeavingWhilePressedDrawsReleasedAndComingBackPressesAgain) {
    // A pixel of the gradient away from the caption.
    const int x = 5, y = 12;
    moveTo(QPoint(5, 5));
    // The press is left open here and ended at the bottom of the test, so the leave and the return
    // both happen with the button held.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(at(button->SurfaceImage(), x, y), pressedInterior(y));

    leave();
    // Being down and being drawn pressed are separate states: while the pointer is away the button
    // stays down but shows its resting face.
    EXPECT_TRUE(button->IsDown());
    EXPECT_FALSE(button->IsHover());
    EXPECT_EQ(at(button->SurfaceImage(), x, y), restingInterior(y));
    // Drawn again (the window exposed anew), it still shows released.
    for (int drawing = 0; drawing < 2; ++drawing) {
        // grab() paints the widget afresh, so this checks the paint path as well as the stored
        // surface. Doing it twice shows that painting does not itself change the state.
        const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(at(drawn, x, y), restingInterior(y)) << drawing;
    }
    EXPECT_EQ(at(button->SurfaceImage(), x, y), restingInterior(y));

    // The move says the left button is still held, which is what brings the pressed face back.
    moveTo(QPoint(6, 6), Qt::LeftButton);
    EXPECT_TRUE(button->IsHover());
    EXPECT_EQ(at(button->SurfaceImage(), x, y), pressedInterior(y));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(count("Click"), 1);
}

TEST_F(ButtonInput, DoubleClickClicksTwice) {
    // The desktop's order: press, release, press, double click, release.
    const QPoint p(8, 8);
    const QPointF g = button->mapToGlobal(QPointF(p));
    // On a release the set of held buttons no longer contains the released one; on a press or a
    // double click it does.
    auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, QPointF(p), g, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    // Each release gives a click. The double click event adds no MouseDown of its own here, as the
    // second press has already raised one: two presses, two MouseDown lines.
    EXPECT_EQ(count("Click"), 2);
    EXPECT_EQ(count("MouseDown"), 2);

    // A double click that comes without its own press presses with the last press.
    log.clear();
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    // Without a second press the double click has to stand in for it, so there are again two
    // MouseDown lines, both with the button, shift state and position of the first.
    EXPECT_EQ(count("Click"), 2);
    EXPECT_EQ(count("MouseDown 1 0 8 8"), 2);
}

// ---- Keys ------------------------------------------------------------------------

TEST_F(ButtonInput, HeldSpacePressesOnceAndItsReleaseClicksOnce) {
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(button->IsDown());
    // Space makes the button count as hovered although the pointer is parked far away; its release
    // ends that again.
    EXPECT_TRUE(button->IsHover());
    for (int i = 0; i < 3; ++i) {
        // A held key arrives as pairs of release and press marked as automatic repeats. The
        // repeated release must neither click nor let the button go.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button, &up);
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button, &again);
        EXPECT_TRUE(button->IsDown());
    }
    EXPECT_EQ(count("Click"), 0);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(button->IsDown());
    EXPECT_FALSE(button->IsHover());
    // One real press and three repeats give four pairs of KeyDown and KeyPress. The real release
    // then raises Click, a MouseUp for button 1 at 0,0, and KeyUp. The press raised no matching
    // MouseDown.
    const QStringList expected{"KeyDown 32 0", "KeyPress 32", "KeyDown 32 0", "KeyPress 32", "KeyDown 32 0",
                               "KeyPress 32", "KeyDown 32 0", "KeyPress 32", "Click", "MouseUp 1 0 0 0",
                               "KeyUp 32 0"};
    EXPECT_EQ(log, expected);
}

TEST_F(ButtonInput, EnterAndOtherKeysRaiseKeyEventsWithoutClicking) {
    button->setFocus();
    // KeyDown and KeyUp carry a key code, KeyPress the character: A without Shift gives 65 and 97,
    // with Shift 65 and 65. F5 has no text and so raises no KeyPress. The keypad modifier does not
    // count in the shift number.
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; QString text; QStringList expected; } cases[] = {
        {Qt::Key_Return, {}, QStringLiteral("\r"), {"KeyDown 13 0", "KeyPress 13", "KeyUp 13 0"}},
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), {"KeyDown 13 0", "KeyPress 13", "KeyUp 13 0"}},
        {Qt::Key_A, {}, QStringLiteral("a"), {"KeyDown 65 0", "KeyPress 97", "KeyUp 65 0"}},
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), {"KeyDown 65 1", "KeyPress 65", "KeyUp 65 1"}},
        {Qt::Key_F5, {}, QString(), {"KeyDown 116 0", "KeyUp 116 0"}},
    };
    for (const auto &c : cases) {
        log.clear();
        QKeyEvent down(QEvent::KeyPress, c.key, c.mods, c.text);
        QApplication::sendEvent(button, &down);
        QKeyEvent up(QEvent::KeyRelease, c.key, c.mods, c.text);
        QApplication::sendEvent(button, &up);
        EXPECT_EQ(log, c.expected) << c.key;
        EXPECT_FALSE(button->IsDown());
    }
}

TEST_F(ButtonInput, FocusDrawsTheRingAndLosingFocusLetsGo) {
    const int H = button->height();
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->HasFocus(); }, 30000));
    // Column 1 at half height is a pixel that the focus ring covers.
    EXPECT_EQ(at(button->SurfaceImage(), 1, H / 2), ui::kXPFocusRing);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->HasFocus(); }, 30000));
    // restingInterior(0) is the unshaded base of the face, since row 0 adds a shade of 0. Without
    // the ring this pixel is that base shaded by -5.
    EXPECT_EQ(at(button->SurfaceImage(), 1, H / 2), ui::ShadeColor(restingInterior(0), -5));

    // Focus leaving while Space holds the button down lets it go.
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->HasFocus(); }, 30000));
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(button->IsDown());
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->HasFocus(); }, 30000));
    // Losing the focus cancels the press: the button comes up and no click follows.
    EXPECT_FALSE(button->IsDown());
    EXPECT_EQ(count("Click"), 0);
}

// ---- Access keys -------------------------------------------------------------------

TEST_F(ButtonInput, AccessKeyClicksAnEnabledButtonWithoutPressingIt) {
    // A doubled ampersand is a literal one, and a single one marks the next character. In "A&&B&C"
    // the key is therefore C and not B, and "&&&x" is a literal ampersand followed by the key X. A
    // lone ampersand or an empty caption has no key.
    struct Case { const char *caption; Qt::Key key; bool enabled; int clicks; } cases[] = {
        {"&Save", Qt::Key_S, true, 1},    {"&Save", Qt::Key_S, false, 0}, {"Save &&More", Qt::Key_M, true, 0},
        {"&&&x", Qt::Key_X, true, 1},     {"A&&B&C", Qt::Key_C, true, 1}, {"A&&B&C", Qt::Key_B, true, 0},
        {"&Open", Qt::Key_O, true, 1},    {"&Open", Qt::Key_S, true, 0},  {"", Qt::Key_S, true, 0},
        {"&", Qt::Key_S, true, 0},
    };
    for (const auto &c : cases) {
        button->SetCaption(QString::fromUtf8(c.caption));
        // Set for each case, because an earlier case may have left the button disabled.
        button->SetEnabled(c.enabled);
        log.clear();
        // The key goes to the window and not to the button: an access key has to work without the
        // focus.
        QTest::keyClick(window, c.key, Qt::AltModifier);
        EXPECT_EQ(count("Click"), c.clicks) << c.caption << " enabled " << c.enabled;
        // No mouse event of any kind may appear, since the access key clicks without a press and
        // the pointer never comes near.
        EXPECT_EQ(count("Mouse"), 0);
        EXPECT_FALSE(button->IsDown());
    }
}

// ---- Hover -------------------------------------------------------------------------

TEST_F(ButtonInput, HoverSwapsInTheHoverPictureAndExitRestoresTheNormalOne) {
    QImage a(16, 16, QImage::Format_RGB32), b(16, 16, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::green);
    const ButtonPicture normal = ButtonPicture::FromImage(a, ButtonPicture::Bitmap);
    const ButtonPicture hover = ButtonPicture::FromImage(b, ButtonPicture::Bitmap);
    // Without a hover picture the normal one stays. Without a normal picture the hover one is
    // shown, and leaving must restore the empty picture.
    struct Case { ButtonPicture normal, hover, whileHovering; } cases[] = {
        {normal, hover, hover}, {normal, ButtonPicture(), normal}, {ButtonPicture(), hover, hover}};
    for (const auto &c : cases) {
        button->SetPicture(c.normal);
        button->SetPictureHover(c.hover);
        log.clear();
        moveTo(QPoint(10, 10));
        // A second move inside the button must not raise MouseIn again, which the count of 1 below
        // checks.
        moveTo(QPoint(11, 10));
        EXPECT_EQ(count("MouseIn"), 1);
        EXPECT_TRUE(button->IsHover());
        // The timer runs while the pointer is over the button and must stop once it has left.
        EXPECT_TRUE(button->OverTimerActive());
        EXPECT_EQ(button->Picture(), c.whileHovering);
        leave();
        EXPECT_EQ(count("MouseOut"), 1);
        EXPECT_FALSE(button->IsHover());
        EXPECT_FALSE(button->OverTimerActive());
        EXPECT_EQ(button->Picture(), c.normal);
    }
}

TEST_F(ButtonInput, HoverRingShowsWhileThePointerIsOverTheButton) {
    const int H = button->height();
    moveTo(QPoint(10, 10));
    EXPECT_EQ(at(button->SurfaceImage(), 1, H / 2), ui::kXPHoverRing);
    // The pointer on a cut corner is no longer over the button.
    QSignalSpy out(button.data(), &VelnorButton::MouseOut);
    // The corner lies inside the widget's rectangle but outside its rounded mask, so hover must
    // follow the mask and not the rectangle.
    QCursor::setPos(button->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(out.wait(30000));
    EXPECT_NE(at(button->SurfaceImage(), 1, H / 2), ui::kXPHoverRing);
}

// ---- A host that closes its window from an event ---------------------------------------

TEST_F(ButtonInput, HandlerClosingTheWindowDuringAnEventDoesNotCrash) {
    enum Trigger { Mouse, Space, AccessKey, Hover, LinkOpened };
    for (Trigger t : {Mouse, Space, AccessKey, Hover, LinkOpened}) {
        // The fixture's own window serves the first trigger. It is destroyed in that round, so
        // each later one builds a fresh window and button.
        if (!window) {
            SetUp();
        }
        QWidget *w = window;
        // Lives for one round. Its handler is unregistered below before it goes out of scope, so
        // the desktop services never hold a dead receiver.
        LinkCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        // The window is given as the context object, so the connection ends with it. The handlers
        // copy w instead of reading the fixture's pointer.
        if (t == Hover)
            QObject::connect(button, &VelnorButton::MouseIn, w, [w] { w->close(); });
        else if (t == LinkOpened) {
            button->SetURL(QStringLiteral("mailto:someone@example.org"));
            catcher.onOpen = [w] { w->close(); };
        } else
            QObject::connect(button, &VelnorButton::Click, w, [w] { w->close(); });
        switch (t) {
        case Mouse: QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); break;
        case Space:
            button->setFocus();
            // The click comes on the release of Space, so the window closes in the middle of the
            // button's key handling, before MouseUp and KeyUp would follow.
            QTest::keyClick(button, Qt::Key_Space);
            break;
        case AccessKey: QTest::keyClick(window, Qt::Key_S, Qt::AltModifier); break;
        case Hover: moveTo(QPoint(5, 5)); break;
        case LinkOpened: QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); break;
        }
        // Closing only queues the deletion. It is carried out here so that the null checks below
        // see the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << t;
        EXPECT_TRUE(button.isNull()) << t;
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCursor::setPos(kFarAway);
        // The hover timer of a destroyed button must not fire.
        ASSERT_TRUE(testsupport::RunTimersDueWithin(3 * VelnorButton::kOverInterval));
    }
}

// ---- Size and region -----------------------------------------------------------------

TEST_F(ButtonInput, ControlSmallerThanTenPixelsGrowsToTen) {
    // Width and height are raised to 10 separately, so 5 by 30 becomes 10 by 30. Zero and negative
    // sizes end at the same minimum.
    struct Case { QSize in, out; } cases[] = {
        {{5, 5}, {10, 10}}, {{5, 30}, {10, 30}}, {{30, 5}, {30, 10}}, {{0, 0}, {10, 10}}, {{-3, -3}, {10, 10}},
        {{10, 10}, {10, 10}}};
    for (const auto &c : cases) {
        button->resize(c.in);
        EXPECT_EQ(button->size(), c.out) << c.in.width() << "x" << c.in.height();
        // The drawn surface must follow the corrected size, not the requested one.
        EXPECT_EQ(button->SurfaceImage().size(), c.out);
    }
    // A button sized before it is shown grows when it shows.
    auto *late = new VelnorButton(window, QStringLiteral("late"));
    // Resized while still hidden, so the minimum is checked only after show. The window owns this
    // button and deletes it.
    late->resize(4, 4);
    late->show();
    EXPECT_EQ(late->size(), QSize(10, 10));
}

TEST_F(ButtonInput, RoundedRegionFollowsSizeAndStyle) {
    EXPECT_EQ(button->mask(), ui::MakeButtonRegion(75, 25));
    button->resize(40, 12);
    EXPECT_EQ(button->mask(), ui::MakeButtonRegion(40, 12));
    button->resize(5, 5);
    // The request for 5 by 5 has already grown to 10 by 10, and the region must be made from the
    // grown size.
    EXPECT_EQ(button->mask(), ui::MakeButtonRegion(10, 10));
    // Style 0 has no mask, which leaves the full rectangle; going back to style 3 must build the
    // region again.
    button->SetButtonStyle(0);
    EXPECT_TRUE(button->mask().isEmpty());
    button->SetButtonStyle(3);
    EXPECT_EQ(button->mask(), ui::MakeButtonRegion(10, 10));
    // The cut corner belongs to the window beneath.
    button->resize(75, 25);
    // widgetAt respects masks: pixel 0,0 is cut away and finds the window, while 2,2 lies inside
    // the rounded shape and finds the button.
    EXPECT_EQ(QApplication::widgetAt(button->mapToGlobal(QPoint(0, 0))), window.data());
    EXPECT_EQ(QApplication::widgetAt(button->mapToGlobal(QPoint(2, 2))), button.data());
}

// ---- Links ------------------------------------------------------------------------------

// Web links go to the default browser of a fake desktop (a script on PATH
// that records its arguments); other links go to the desktop's handler of
// their scheme, caught here.
class ButtonLinks : public ButtonInput {
protected:
    void SetUp() override {
        // The folder for the debug log has to exist before the first browser start is noted, as
        // browserStarts counts by that log.
        QDir().mkpath(env.dataFolder());
        core::ctx().app.DebugMode = true; // the launcher notes each start in the debug log
        ButtonInput::SetUp();
        for (const char *scheme : kCaught)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    }
    // The handlers go first, while the catcher still exists; it is a member and is destroyed after
    // TearDown.
    void TearDown() override {
        for (const char *scheme : kCaught)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        ButtonInput::TearDown();
    }

    // Browser starts so far, as the launcher writes them into the debug log
    // before it starts the browser.
    int browserStarts() const {
        // A log that cannot be opened counts as no starts, which covers the time before the first
        // entry.
        QFile f(core::DebugLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return int(f.readAll().count("\"Browser: "));
    }
    // The browser's arguments for one address.
    static QStringList browserGot(const QString &address) { return {QStringLiteral("--new-window"), address}; }
    // True when no browser run shows up for a while.
    bool noBrowserRun() { return !desktop.browserArguments(300).has_value(); }

    // http and https are caught as well, so a web link that wrongly went to the desktop would show
    // up in the catcher instead of opening something.
    static constexpr const char *kCaught[] = {"http", "https", "mailto", "file", "ftp"};
    // Declared first because the fake desktop and the context are built from it; members are
    // destroyed in reverse order, so it also outlives them.
    testsupport::TempEnv env;
    fakebrowser::FakeDesktop desktop{env};
    core::ScopedContext context{env.registryPath()};
    LinkCatcher catcher;
};

TEST_F(ButtonLinks, ClickOpensTheLinkBetweenTheClickAndTheMouseUpEvents) {
    struct Case {
        QString url;
        QString browser; // what the browser gets as its one address argument, or ""
        QString desktop; // what the desktop's handler is asked to open, or ""
    } cases[] = {
        {QStringLiteral("https://example.org/a?b=1&c=%20"), QStringLiteral("https://example.org/a?b=1&c=%20"), {}},
        {QStringLiteral("http://example.org/a b?q=\"x\"&r='y'"), QStringLiteral("http://example.org/a b?q=\"x\"&r='y'"),
         {}},
        {QStringLiteral("HTTPS://Example.org/X"), QStringLiteral("HTTPS://Example.org/X"), {}},
        {QStringLiteral("www.example.org/a"), QStringLiteral("http://www.example.org/a"), {}},
        {QStringLiteral("mailto:someone@example.org"), {}, QStringLiteral("mailto:someone@example.org")},
        {QStringLiteral("MAILTO:someone"), {}, QStringLiteral("mailto:someone")},
        {QStringLiteral("ftp://example.org/pub/file.txt"), {}, QStringLiteral("ftp://example.org/pub/file.txt")},
        {QStringLiteral("file:///tmp/notes.txt"), {}, QStringLiteral("file:///tmp/notes.txt")},
        {QString(), {}, {}},
    };
    // Both are refilled by the handlers on every click, so each case compares values from its own
    // click.
    int startsAtClick = -1, startsAtMouseUp = -1;
    QObject::connect(button, &VelnorButton::Click, [&] { startsAtClick = browserStarts(); });
    QObject::connect(button, &VelnorButton::MouseUp, [&] { startsAtMouseUp = browserStarts(); });
    // Puts the opening itself into the event log, so its place between Click and MouseUp can be
    // checked.
    catcher.onOpen = [this] { log << "Link"; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        button->SetURL(c.url);
        catcher.urls.clear();
        log.clear();
        const int before = browserStarts();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));

        if (!c.browser.isEmpty()) {
            // The browser is started after Click and before MouseUp.
            EXPECT_EQ(log, (QStringList{"MouseDown 1 0 5 5", "Click", "MouseUp 1 0 5 5"}));
            // The count is taken inside the handlers: still the old number during Click, one more
            // by MouseUp. So the start falls between the two.
            EXPECT_EQ(startsAtClick, before);
            EXPECT_EQ(startsAtMouseUp, before + 1);
            const std::optional<QStringList> args = desktop.browserArguments();
            ASSERT_TRUE(args.has_value());
            EXPECT_EQ(*args, browserGot(c.browser));
            EXPECT_TRUE(catcher.urls.isEmpty());
            continue;
        }
        EXPECT_EQ(browserStarts(), before);
        if (c.desktop.isEmpty()) {
            EXPECT_TRUE(catcher.urls.isEmpty());
            EXPECT_EQ(log, (QStringList{"MouseDown 1 0 5 5", "Click", "MouseUp 1 0 5 5"}));
            continue;
        }
        ASSERT_EQ(catcher.urls.size(), 1);
        // Compared in fully encoded form, so that the display form of the address plays no part.
        EXPECT_EQ(catcher.urls.first().toString(QUrl::FullyEncoded), c.desktop);
        EXPECT_EQ(log, (QStringList{"MouseDown 1 0 5 5", "Click", "Link", "MouseUp 1 0 5 5"}));
    }
    // The runs of the web cases were read one by one above, so a run found now would be an extra
    // one.
    EXPECT_TRUE(noBrowserRun());
}

TEST_F(ButtonLinks, AccessKeyAndSpaceOpenTheLinkButAPressReleasedOutsideDoesNot) {
    const QString url = QStringLiteral("https://example.org/");
    button->SetURL(url);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(desktop.browserArguments(), browserGot(url));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(desktop.browserArguments(), browserGot(url));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // x 90 is beyond the button's width of 75, so this press gives no click and must open nothing.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(90, 5));
    EXPECT_TRUE(noBrowserRun());
    // One start for the access key and one for Space.
    EXPECT_EQ(browserStarts(), 2);
    EXPECT_TRUE(catcher.urls.isEmpty());
}

// ---- Sounds --------------------------------------------------------------------------------

// A stand-in player on PATH that writes each argument it gets on a line of a
// log, then "END".
class ButtonSounds : public ButtonInput {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("resources"));
        logPath = dir.filePath(QStringLiteral("played.log"));
        const QString player = dir.filePath(QStringLiteral("bin/paplay"));
        QFile script(player);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each argument gets its own line, so a file name that was split at a space would show as
        // several lines. END marks a finished run. The script uses printf and names its shell by
        // full path, so it does not depend on the shortened PATH.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                    "printf 'END\\n' >> '%1'\n")
                         .arg(logPath)
                         .toUtf8());
        // Closed before it is ever run, since Linux refuses to execute a file that is open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        // PATH holds nothing but this folder, so a real player on the machine cannot be found and
        // started.
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8());
        savedCwd = QDir::currentPath();
        // The tests give some sound names relative to the current folder, so it has to be the
        // temporary one.
        QDir::setCurrent(dir.path());
        ButtonInput::SetUp();
    }
    // The window goes first, then the folder and PATH are put back. The process must leave the
    // temporary folder before the fixture deletes it.
    void TearDown() override {
        ButtonInput::TearDown();
        QDir::setCurrent(savedCwd);
        qputenv("PATH", savedPath);
    }
    QString makeFile(const QString &name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        return QFileInfo(f).absoluteFilePath();
    }
    // The players' runs so far, each as its list of arguments.
    QList<QStringList> played() const {
        QFile f(logPath);
        QList<QStringList> runs;
        if (!f.open(QIODevice::ReadOnly))
            return runs;
        QStringList current;
        // Lines are gathered until END, so a run still being written is left out: "a.wav" followed
        // by END gives one run with one argument. Empty lines are skipped, so an empty argument
        // would not show.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == QLatin1String("END")) {
                runs << current;
                current.clear();
            } else {
                current << line;
            }
        }
        return runs;
    }
    // Waits for at least n finished runs; more than n also ends the wait, so tests that need an
    // exact number compare the whole list.
    bool waitForRuns(int n) {
        return QTest::qWaitFor([&] { return played().size() >= n; }, 30000);
    }
    // Whether a stand-in player started so far still runs.
    bool playerRunning() const {
        return testsupport::ProgramRunning(dir.filePath(QStringLiteral("bin/paplay")));
    }

    QTemporaryDir dir;
    QString logPath;
    QByteArray savedPath;
    QString savedCwd;
};

TEST_F(ButtonSounds, ClickAndHoverPlayTheirFilesAsOneArgument) {
    // The name is full of characters a shell would act on. Passed through a shell, it would be
    // split or would create the file "pwned", which the last check looks for in the current
    // folder.
    const QString click = makeFile(QStringLiteral("click me; $(touch pwned) *.wav"));
    makeFile(QStringLiteral("resources/over.wav"));
    button->SetSoundClick(click);
    // Backslashes and a leading dot are accepted, and the player gets the full path with forward
    // slashes.
    button->SetSoundOver(QStringLiteral(".\\resources\\over.wav"));

    moveTo(QPoint(5, 5));
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(played().at(0), QStringList{dir.filePath(QStringLiteral("resources/over.wav"))});

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitForRuns(2));
    EXPECT_EQ(played().at(1), QStringList{click});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST_F(ButtonSounds, FileNamedLikeAnOptionReachesThePlayerAsAPath) {
    makeFile(QStringLiteral("-h.wav"));
    // With the folder in front, the name no longer begins with a dash, so a player cannot take it
    // for an option.
    button->SetSoundClick(QStringLiteral("-h.wav"));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(played().at(0), QStringList{dir.filePath(QStringLiteral("-h.wav"))});
}

TEST_F(ButtonSounds, AccessKeyAndMissingFilesPlayNothing) {
    const QString first = makeFile(QStringLiteral("first.wav"));
    const QString last = makeFile(QStringLiteral("last.wav"));
    button->SetSoundOver(QStringLiteral("missing-over.wav"));
    // Had the access key played a sound, this file would appear in the final list, which may hold
    // only the last one.
    button->SetSoundClick(first);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);       // access key: silent
    moveTo(QPoint(5, 5));                                        // missing file: silent
    button->SetSoundClick(QStringLiteral("missing.wav"));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); // missing file: silent
    button->SetSoundClick(last);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitForRuns(1));
    // A run started earlier has written its lines once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playerRunning(); }, 30000));
    EXPECT_EQ(played(), (QList<QStringList>{QStringList{last}}));
}

TEST_F(ButtonSounds, PlayerIsStartedOnlyForAnExistingFile) {
    const QString file = makeFile(QStringLiteral("x.wav"));
    // An empty name, a missing file and a folder are all refused before any player starts; the
    // real file that follows is accepted.
    EXPECT_FALSE(platform::PlaySoundFile(QString()));
    EXPECT_FALSE(platform::PlaySoundFile(dir.filePath(QStringLiteral("nope.wav"))));
    EXPECT_FALSE(platform::PlaySoundFile(dir.path()));
    EXPECT_TRUE(platform::PlaySoundFile(file));
    ASSERT_TRUE(waitForRuns(1));
    // No player installed: silent.
    qputenv("PATH", dir.filePath(QStringLiteral("resources")).toUtf8());
    // The same file was accepted a moment ago, so the refusal now comes from the PATH, whose one
    // folder holds no player. TearDown restores it.
    EXPECT_FALSE(platform::PlaySoundFile(file));
}

} // namespace

#include "test_velnorbutton_input.moc"
