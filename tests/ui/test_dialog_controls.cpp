// Spin buttons, the colour dialog and the open/save dialog control, driven
// through the real dialogs.
#include "base/colors.h"
#include "ui/colordialog.h"
#include "ui/opensavedialog.h"
#include "ui/propertybag.h"
#include "ui/updown.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the next modal dialog of type T once it shows.
template <typename T>
void WhenShown(std::function<void(T *)> act) {
    // Has to be called before the dialog is opened, because opening it blocks the caller. The
    // timer then fires inside the dialog's own event loop and looks every 5 milliseconds for an
    // active modal widget of type T. Lambdas may capture the test's locals by reference, since the
    // blocking call keeps them alive.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that the action cannot run a second time if it lets events
            // through.
            timer->stop();
            // The timer is still delivering its signal here, so it may be deleted only after
            // control is back in the event loop.
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// The upper half steps up and the lower half down. The click lands two pixels from the top edge or
// from the last row, well inside either half.
void ClickArrow(ui::UpDownControl *c, bool up) {
    const QPoint at(c->width() / 2, up ? 2 : c->height() - 3);
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, at);
}

// Members are destroyed in reverse order, so the spin wrapper goes before the window that owns the
// text box.
struct SpinFixture {
    QWidget window;
    QLineEdit *box = new QLineEdit(&window);
    ui::clsUpDown spin;
    SpinFixture() {
        box->setGeometry(10, 10, 80, 22);
        window.resize(200, 100);
        window.show();
    }
};

} // namespace

// No range is set, so the limits of 3 and 20 are the defaults. Stepping stops at a limit and does
// not wrap: from 19 three clicks up give 20, 20 and 20.
TEST(SpinButtons, WithoutARangeTheySpanThreeToTwenty) {
    SpinFixture f;
    f.spin.SetBuddy(f.box);
    f.spin.Refresh();
    ASSERT_NE(f.spin.Control(), nullptr);
    EXPECT_EQ(f.spin.Min(), 3);
    EXPECT_EQ(f.spin.Max(), 20);
    f.spin.SetValue(19);
    EXPECT_EQ(f.box->text(), QStringLiteral("19"));
    for (int i = 0; i < 3; ++i)
        ClickArrow(f.spin.Control(), true);
    EXPECT_EQ(f.box->text(), QStringLiteral("20"));
    EXPECT_EQ(f.spin.Value(), 20);
    // From 4 the first click down reaches 3 and the other two change nothing.
    f.spin.SetValue(4);
    for (int i = 0; i < 3; ++i)
        ClickArrow(f.spin.Control(), false);
    EXPECT_EQ(f.box->text(), QStringLiteral("3"));
    EXPECT_EQ(f.spin.Value(), 3);
}

TEST(SpinButtons, ArrowsAndKeysStayWithinTheRangeAndFollowTheTypedText) {
    SpinFixture f;
    // The settings dialog's order: buddy, refresh, max, min, value.
    f.spin.SetBuddy(f.box);
    f.spin.Refresh();
    // The range has to be widened before the value is set. Against the default maximum of 20, a
    // value of 22 would be out of range and ignored.
    f.spin.SetMax(23);
    f.spin.SetMin(0);
    f.spin.SetValue(22);
    // The arrows sit at the text box's right edge, which gave up their width.
    EXPECT_EQ(f.spin.Control()->geometry().left(), f.box->geometry().right() + 1);
    // The box was placed at x = 10 with a width of 80, so its right edge was 10 + 80 - 1 = 89. The
    // arrows now end there.
    EXPECT_EQ(f.spin.Control()->geometry().right(), 89);

    QTest::keyClick(f.box, Qt::Key_Up);
    // The first key press goes from 22 to 23, the second meets the maximum.
    QTest::keyClick(f.box, Qt::Key_Up);
    EXPECT_EQ(f.box->text(), QStringLiteral("23"));
    f.box->setText(QStringLiteral("5")); // typed: the next step starts there
    QTest::keyClick(f.box, Qt::Key_Down);
    EXPECT_EQ(f.box->text(), QStringLiteral("4"));
    EXPECT_EQ(f.spin.Value(), 4);
    f.box->setText(QStringLiteral("0"));
    // Already at the minimum, so the click down must not go to -1.
    ClickArrow(f.spin.Control(), false);
    EXPECT_EQ(f.box->text(), QStringLiteral("0"));

    // Text that is no whole number within the range: the last position.
    f.box->setText(QStringLiteral("17"));
    // A valid text becomes the position that the unusable texts below fall back to.
    EXPECT_EQ(f.spin.Value(), 17);
    // With a range of 0 to 23, "99" and "-1" are whole numbers outside it, and the others are no
    // whole numbers at all.
    for (const char *typed : {"abc", "", "99", "-1", "1,5", "12x"}) {
        f.box->setText(QString::fromLatin1(typed));
        EXPECT_EQ(f.spin.Value(), 17) << typed;
    }
    // A value outside the range leaves the arrows and the text alone.
    f.box->setText(QStringLiteral("12"));
    // 30 is above the maximum of 23, so the call changes nothing and the typed 12 still counts.
    f.spin.SetValue(30);
    EXPECT_EQ(f.box->text(), QStringLiteral("12"));
    EXPECT_EQ(f.spin.Value(), 12);

    // Disabled arrows do not step.
    f.spin.SetEnabled(false);
    ClickArrow(f.spin.Control(), true);
    QTest::keyClick(f.box, Qt::Key_Up);
    EXPECT_EQ(f.box->text(), QStringLiteral("12"));
}

// The arrows need the text box's parent to sit in. Without one there is no control, and the value
// comes from the last SetValue and not from the text.
TEST(SpinButtons, ATextBoxWithoutAParentGetsNoArrowsAndKeepsTheLastValue) {
    QLineEdit lone;
    ui::clsUpDown spin;
    spin.SetBuddy(&lone);
    EXPECT_EQ(spin.Control(), nullptr);
    // Raises the maximum so that 42 is accepted.
    spin.SetMax(100);
    spin.SetValue(42);
    lone.setText(QStringLiteral("7"));
    EXPECT_EQ(spin.Value(), 42);
}

TEST(SpinButtons, TheArrowsGoWithTheirWrapper) {
    QWidget window;
    QLineEdit *box = new QLineEdit(&window);
    {
        // The inner block ends the wrapper's life while window and text box live on, so the arrows
        // must be removed by the wrapper and not by their parent.
        ui::clsUpDown spin;
        spin.SetBuddy(box);
        EXPECT_EQ(window.findChildren<ui::UpDownControl *>().size(), 1);
    }
    EXPECT_TRUE(window.findChildren<ui::UpDownControl *>().isEmpty());
}

TEST(ColorDialog, ReturnsTheChosenColourOrMinusOneWhenCancelled) {
    QWidget owner;
    // Set up before the call below, which returns only after the dialog has been closed.
    WhenShown<QColorDialog>([](QColorDialog *d) {
        EXPECT_EQ(d->currentColor(), QColor(0x10, 0x20, 0x30));
        d->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        d->accept();
    });
    EXPECT_EQ(ui::ShowColorDialog(&owner, vb::RGB(0x10, 0x20, 0x30), true), vb::RGB(0xAB, 0xCD, 0xEF));

    WhenShown<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(1, 2, 3));
        d->reject();
    });
    // The dialog's colour was changed before it was rejected, and that change must not come
    // through.
    EXPECT_EQ(ui::ShowColorDialog(&owner, vb::RGB(0x10, 0x20, 0x30), false), -1);

    // A system colour starts the dialog at the colour it stands for.
    const QColor face = *vb::SystemColor(15);
    WhenShown<QColorDialog>([face](QColorDialog *d) {
        EXPECT_EQ(d->currentColor(), face);
        d->accept();
    });
    EXPECT_EQ(ui::ShowColorDialog(&owner, 0x8000000F, false), vb::LongFromColor(face));
}

// Each test gets its own temporary folder with real files, so the dialogs have something to
// select. The control is a child of host and is deleted with it.
class OpenSave : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : {"a.txt", "b.txt", "c.log", "d.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        control = new ui::OpenSaveDialog(&host);
        control->SetInitDir(dir.path());
    }
    QTemporaryDir dir;
    QWidget host;
    ui::OpenSaveDialog *control = nullptr;
};

TEST_F(OpenSave, FilterPairsBecomeTheDialogsFiltersAndTheChosenOneComesBack) {
    // Descriptions and patterns alternate between the bars. Several patterns in one entry are
    // split by semicolons, which Qt wants as spaces.
    control->SetFilter(QStringLiteral("Text files|*.txt|Logs and texts|*.log;*.txt"));
    control->SetDialogTitle(QStringLiteral("Pick a statistics file"));
    QStringList shown;
    QString title, selectedFilter;
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        // What the dialog shows is copied into locals, because it can be read only while the
        // dialog is open.
        shown = d->nameFilters();
        title = d->windowTitle();
        selectedFilter = d->selectedNameFilter();
        d->selectNameFilter(shown.value(1));
        d->selectFile(dir.filePath(QStringLiteral("c.log")));
        static_cast<QDialog *>(d)->accept(); // QFileDialog's own accept is protected
    });
    control->ShowOpen();
    EXPECT_EQ(shown, QStringList({QStringLiteral("Text files (*.txt)"), QStringLiteral("Logs and texts (*.log *.txt)")}));
    EXPECT_EQ(title, QStringLiteral("Pick a statistics file"));
    EXPECT_EQ(selectedFilter, shown.value(0)); // index 0 with a filter starts at the first
    // The index counts from 1, so 2 is the second filter, the one selected in the dialog.
    EXPECT_EQ(control->FilterIndex(), 2);
    EXPECT_EQ(control->FileName(), dir.filePath(QStringLiteral("c.log")));
    EXPECT_EQ(control->FileTitle(), QStringLiteral("c.log"));
}

TEST_F(OpenSave, FilterTextsOfAnyShape) {
    // A description without a pattern after it is dropped, so "Text|*.txt|Orphan" gives one
    // filter. The pattern *.* becomes *, which also matches names without a dot.
    struct Case {
        QString filter;
        QStringList expected;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("All|*.*"), {QStringLiteral("All (*)")}},
        {QStringLiteral("Text|*.txt|Orphan"), {QStringLiteral("Text (*.txt)")}},
        {QStringLiteral("Only a description"), {}},
        {QStringLiteral("A|*.a|B|*.b|C"), {QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::OpenSaveDialog::NameFilters(c.filter), c.expected) << c.filter.toStdString();
}

TEST_F(OpenSave, MultipleSelectionGivesTheFolderAndEachName) {
    control->SetFlags(ui::OpenSaveDialog::OFN_ALLOWMULTISELECT);
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        // Several names go in as one text, each in quotes, just as a user would type them.
        d->selectFile(QStringLiteral("\"a.txt\" \"b.txt\" \"d.txt\""));
        static_cast<QDialog *>(d)->accept(); // QFileDialog's own accept is protected
    });
    control->ShowOpen();
    QString folder;
    QStringList files;
    long count = 0;
    control->ParseMultiFileName(folder, files, count);
    // Compared as QDir, so that a different spelling of the same path does not fail the test.
    EXPECT_EQ(QDir(folder), QDir(dir.path()));
    EXPECT_EQ(count, 3);
    // The dialog's order of names is not part of what is tested, so they are sorted first.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("d.txt")}));
    EXPECT_EQ(control->FileName(), folder); // cut at its first NUL

    // One file with multiple selection on: one name.
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(dir.filePath(QStringLiteral("b.txt")));
        static_cast<QDialog *>(d)->accept(); // QFileDialog's own accept is protected
    });
    control->ShowOpen();
    control->ParseMultiFileName(folder, files, count);
    // The same variables are used again, so this also shows that the names of the earlier call are
    // replaced and not added to.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(folder, QFileInfo(dir.filePath(QStringLiteral("b.txt"))).absolutePath());
    EXPECT_EQ(files, QStringList({QStringLiteral("b.txt")}));
}

TEST_F(OpenSave, ParsingNamesWithoutAFolder) {
    control->SetFileName(QStringLiteral("plain.txt"));
    // Filled beforehand, so that the check shows the folder is cleared when the name has none.
    QString folder = QStringLiteral("old");
    QStringList files;
    long count = 0;
    control->ParseMultiFileName(folder, files, count);
    EXPECT_EQ(folder, QString());
    EXPECT_EQ(files, QStringList({QStringLiteral("plain.txt")}));
    EXPECT_EQ(count, 1);
}

// Cancelling leaves the file name alone in both cases. WasCancelled reports it only after
// CancelError has been switched on.
TEST_F(OpenSave, CancellingSetsWasCancelledOnlyWithCancelErrorAndKeepsTheName) {
    control->SetFileName(QStringLiteral("/kept/name.txt"));
    WhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
    control->ShowOpen();
    EXPECT_FALSE(control->WasCancelled());
    EXPECT_EQ(control->FileName(), QStringLiteral("/kept/name.txt"));

    control->SetCancelError(true);
    WhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
    control->ShowSave();
    EXPECT_TRUE(control->WasCancelled());
    EXPECT_EQ(control->FileName(), QStringLiteral("/kept/name.txt"));
}

TEST_F(OpenSave, SaveStartsWithTheCurrentNameAndAsksBeforeOverwritingOnlyWhenTold) {
    control->SetFileName(dir.filePath(QStringLiteral("new.txt")));
    QString startName;
    // Starts as true so that the later check for false can pass only if the dialog was really
    // inspected.
    bool confirms = true;
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        startName = d->selectedFiles().value(0);
        confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog *>(d)->accept(); // QFileDialog's own accept is protected
    });
    control->ShowSave();
    EXPECT_EQ(startName, dir.filePath(QStringLiteral("new.txt")));
    EXPECT_FALSE(confirms);
    EXPECT_EQ(control->FileTitle(), QStringLiteral("new.txt"));

    control->SetFlags(ui::OpenSaveDialog::OFN_OVERWRITEPROMPT);
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
        // Rejecting is enough here, since only the dialog's option is of interest and no prompt
        // has to be answered.
        d->reject();
    });
    control->ShowSave();
    EXPECT_TRUE(confirms);
}

TEST_F(OpenSave, PropertiesRoundTripInTheirOrderAndTheControlKeepsItsSize) {
    QStringList announced;
    // Connected before the first setter, so that the list holds all the announcements in their
    // order.
    QObject::connect(control, &ui::OpenSaveDialog::PropertyChanged, [&](const QString &n) { announced << n; });
    // The setters are called in the order in which WriteProperties stores its keys, so the same
    // list of names fits both checks.
    control->SetDialogTitle(QStringLiteral("T"));
    control->SetCancelError(true);
    control->SetFilter(QStringLiteral("A|*.a"));
    control->SetInitDir(dir.path());
    control->SetFilterIndex(2);
    control->SetDefaultExt(QStringLiteral("a"));
    control->SetFileName(QStringLiteral("/x/y.a"));
    control->SetFileTitle(QStringLiteral("y.a"));
    control->SetMaxFileSize(128);
    control->SetFlags(0x1200);
    // Each setter announces its own property.
    EXPECT_EQ(announced, QStringList({"DialogTitle", "CancelError", "Filter", "InitDir", "FilterIndex", "DefaultExt",
                                      "FileName", "FileTitle", "MaxFileSize", "Flags"}));
    ui::PropertyBag bag;
    control->WriteProperties(bag);
    EXPECT_EQ(bag.Keys(), QStringList({"DialogTitle", "CancelError", "Filter", "InitDir", "FilterIndex", "DefaultExt",
                                       "FileName", "FileTitle", "MaxFileSize", "Flags"}));
    ui::OpenSaveDialog copy;
    // A fresh control reads the bag, so the values below can have come only from the stored
    // properties.
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.DialogTitle(), QStringLiteral("T"));
    EXPECT_TRUE(copy.CancelError());
    EXPECT_EQ(copy.Filter(), QStringLiteral("A|*.a"));
    EXPECT_EQ(copy.InitDir(), dir.path());
    EXPECT_EQ(copy.FilterIndex(), 2);
    EXPECT_EQ(copy.DefaultExt(), QStringLiteral("a"));
    EXPECT_EQ(copy.FileName(), QStringLiteral("/x/y.a"));
    EXPECT_EQ(copy.FileTitle(), QStringLiteral("y.a"));
    EXPECT_EQ(copy.MaxFileSize(), 128);
    EXPECT_EQ(copy.Flags(), 0x1200);

    ui::OpenSaveDialog fresh;
    // An empty bag leaves the defaults: 260 for the largest name and 0 for flags and filter index.
    fresh.ReadProperties(ui::PropertyBag());
    EXPECT_EQ(fresh.MaxFileSize(), 260);
    EXPECT_EQ(fresh.Flags(), 0);
    EXPECT_EQ(fresh.FilterIndex(), 0);

    control->resize(300, 40);
    // The control resists resizing and stays 26 by 26.
    EXPECT_EQ(control->size(), QSize(26, 26));
    host.show();
    // Showing the parent would normally show its children as well, but this control has to stay
    // hidden.
    EXPECT_FALSE(control->isVisible());
}
