// How the settings dialog looks on the offscreen platform over a real store:
// its page tree shows every node's caption whole in each language, and its
// links show in the dialog's text colour, red under the pointer.
#include "settings_fixture.h"

#include "settings/tree_layout.h"
#include "ui/hyperlink.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using settings::frmUserData;
using settingstest::DialogMachine;

namespace {

class DialogLook : public ::testing::Test {
protected:
    DialogMachine m;
    ~DialogLook() override {
        DialogMachine::store("Language", "EN");
        lang::ApplyLanguage(false, QString());
    }
};

} // namespace

// Every caption of every node, expanded, fits the tree's visible width in
// English, French, Dutch and German: nothing is elided and nothing needs a
// sideways scroll; the pages stand right of the tree.
TEST_F(DialogLook, TheTreeShowsEveryNodeWholeInEveryLanguage) {
    for (const char *language : {"EN", "FR", "NL", "DE"}) {
        SCOPED_TRACE(language);
        DialogMachine::store("Language", language);
        frmUserData *form = m.open();
        ASSERT_NE(form, nullptr);
        QTreeWidget *tree = form->Tree;
        tree->expandAll();
        QCoreApplication::processEvents();
        const int visible = tree->viewport()->width();
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++nodes) {
            QTreeWidgetItem *node = *it;
            const QString caption = node->text(0);
            ASSERT_FALSE(caption.isEmpty()) << node->data(0, Qt::UserRole).toString().toStdString();
            // What the tree's own delegate asks for the caption, from where the node stands.
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.font = tree->font();
            const QModelIndex index = tree->indexFromItem(node);
            const int wanted = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
            const QRect rect = tree->visualItemRect(node);
            EXPECT_LE(rect.left() + wanted, visible) << caption.toStdString();
            EXPECT_LE(rect.left() + tree->fontMetrics().horizontalAdvance(caption), rect.right())
                << caption.toStdString();
        }
        EXPECT_EQ(nodes, 17);
        // The pages to the right of the tree, every one inside the window.
        EXPECT_GE(form->picSettings[form->ShownPage()]->x(), tree->geometry().right() + 1);
        EXPECT_LE(form->picSettings[form->ShownPage()]->geometry().right(), form->width());
        form->cmdCancel_Click();
        DialogMachine::flush();
    }
}

TEST(TreeWidth, TheWidestCaptionAtItsDepthDecidesAndNeverLessThanDesigned) {
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 9));
    settings::TreeChrome chrome;
    chrome.indentation = 20;
    chrome.itemMargins = 6;
    chrome.frame = 4;
    chrome.scrollBar = 16;
    const int narrow = metrics.horizontalAdvance("Konto");
    const int wide = metrics.horizontalAdvance("Icône de notification");
    const int extra = 6 + 4 + 16;
    EXPECT_EQ(settings::TreeWidthFor({{"Konto", 0}}, metrics, chrome, 0), 20 + narrow + extra);
    // A child is indented once more than its parent.
    EXPECT_EQ(settings::TreeWidthFor({{"Konto", 0}, {"Icône de notification", 1}}, metrics, chrome, 0),
              40 + wide + extra);
    EXPECT_EQ(settings::TreeWidthFor({{"Icône de notification", 0}, {"Konto", 1}}, metrics, chrome, 0),
              20 + wide + extra);
    EXPECT_EQ(settings::TreeWidthFor({{"Konto", 0}}, metrics, chrome, 500), 500);
    EXPECT_EQ(settings::TreeWidthFor({}, metrics, chrome, 152), 152);
}

// The dialog's links show in the dialog's own text colour (not the grey of
// a new link's design default), turn red under the pointer and come back.
TEST_F(DialogLook, LinksShowInTheDialogsTextColourAndRedUnderThePointer) {
    frmUserData *form = m.open();
    ASSERT_NE(form, nullptr);
    const struct {
        const char *node;
        ui::HyperLink *link;
    } cases[] = {{"mIRC", form->hypmIRC}, {"Premium", form->hypPremium}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.node);
        DialogMachine::visit(form, c.node);
        ASSERT_TRUE(c.link->isVisible());
        QLabel *label = c.link->Label();
        const QPalette page = c.link->parentWidget()->palette();
        auto shown = [&] { return label->palette().color(QPalette::Active, QPalette::WindowText); };
        EXPECT_EQ(shown(), page.color(QPalette::Active, QPalette::WindowText));
        EXPECT_NE(shown(), page.color(QPalette::Disabled, QPalette::WindowText));
        EXPECT_NE(shown(), QColor(64, 64, 64));
        EXPECT_EQ(label->palette().color(QPalette::Window), page.color(QPalette::Window));
        EXPECT_TRUE(label->isEnabled());

        const QPoint centre = label->rect().center();
        QCursor::setPos(label->mapToGlobal(centre));
        QTest::mouseMove(label, QPoint(2, 2));
        QTest::mouseMove(label, centre);
        ASSERT_TRUE(c.link->IsHovering());
        EXPECT_EQ(shown(), QColor(255, 0, 0));
        QCursor::setPos(form->mapToGlobal(QPoint(0, 0)) + QPoint(form->width() + 300, form->height() + 300));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !c.link->IsHovering(); }, 30000));
        EXPECT_EQ(shown(), page.color(QPalette::Active, QPalette::WindowText));
    }
}
