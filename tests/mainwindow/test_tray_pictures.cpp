// Tray pictures that change every second, in a real tray host (trayer on a
// private X server): the program must not keep anything of the pictures it
// replaced.
#include "mainwindow/tray_forms.h"
#include "ui/xsession.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>
#include <malloc.h>

using namespace mainwindow;

namespace {

// A 16 x 16 picture that differs for every n.
QImage picture(int n) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(n % 256, (n / 256) % 256, 40));
    image.setPixel(n % 16, (n / 16) % 16, qRgb(255, 255, 255));
    return image;
}

size_t heapInUse() { return mallinfo2().uordblks; }

// Tells each paint of a widget that shows a tray icon in the tray host. The
// toolkit may replace that widget while the icon docks, so every paint of
// the application is looked at.
class TrayPaints : public QObject {
    Q_OBJECT
public:
    TrayPaints() { qApp->installEventFilter(this); }
    ~TrayPaints() override { qApp->removeEventFilter(this); }
    // Whether the icon has a widget of its own (none when it lives elsewhere).
    static bool hasTrayWidget() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QSystemTrayIconSys"))
                return true;
        return false;
    }

signals:
    void painted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->inherits("QSystemTrayIconSys"))
            emit painted();
        return false;
    }
};

} // namespace

TEST(TrayPicturesUnderX, ReplacedPicturesAreNotKept) {
    QStringList missing = xsession::MissingPrograms();
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        missing << QStringLiteral("trayer");
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.join(QStringLiteral(", ")).toStdString();
    xsession::Session session;
    QString why;
    ASSERT_TRUE(session.start(&why)) << why.toStdString();
    QProcess trayer;
    trayer.setProcessEnvironment(session.environment());
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                            QStringLiteral("right"), QStringLiteral("--widthtype"),
                                            QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("22")});
    ASSERT_TRUE(trayer.waitForStarted(30000));
    EXPECT_EQ(session.runChild(QStringLiteral("TrayPicturesInXChildSession.*")), 0);
    // The tray host lived through the run and ends by our signal.
    EXPECT_EQ(trayer.state(), QProcess::Running);
    trayer.terminate();
    ASSERT_TRUE(trayer.waitForFinished(30000));
    EXPECT_EQ(trayer.exitStatus(), QProcess::CrashExit);
}

TEST(TrayPicturesInXChildSession, ThreeHundredChangesLeaveTheHeapAsItWas) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of TrayPicturesUnderX";
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000));
    TrayForm form(QStringLiteral("FrmDUIcon"));
    form.SetPicture(picture(0));
    form.UpdateIcon(TrayForm::NIM_ADD);
    // Watched from before any event is run: the icon's first paint can come
    // in the first of them.
    ASSERT_TRUE(TrayPaints::hasTrayWidget()) << "the tray icon has no widget in the tray host";
    TrayPaints watch;
    QSignalSpy paints(&watch, &TrayPaints::painted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isIconShown(); }, 30000));
    ASSERT_TRUE(!paints.isEmpty() || paints.wait(30000)) << "the tray host never showed the icon";
    // Each change is painted by the tray before the next.
    auto change = [&](int n) {
        paints.clear();
        form.SetPicture(picture(n));
        form.UpdateIcon(TrayForm::NIM_MODIFY);
        return !paints.isEmpty() || paints.wait(30000);
    };
    for (int n = 1; n <= 50; ++n)
        ASSERT_TRUE(change(n)) << "picture " << n << " was not painted";
    malloc_trim(0);
    const size_t before = heapInUse();
    const int sendsBefore = form.iconSends();
    for (int n = 51; n <= 350; ++n)
        ASSERT_TRUE(change(n)) << "picture " << n << " was not painted";
    malloc_trim(0);
    EXPECT_EQ(form.iconSends() - sendsBefore, 300);
    // About 1.6 KB a change when the pictures were kept: 480 KB.
    EXPECT_LT(double(heapInUse()) - double(before), 120.0 * 1024) << "bytes";
}

#include "test_tray_pictures.moc"
