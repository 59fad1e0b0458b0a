// The binding table and the conversions between stored texts and controls:
// every row names a catalogue value in its own section, the orders have no
// gaps, and each kind of control takes and gives back the stored forms.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "settings/controls.h"
#include "settings/setting_bindings.h"
#include "support/tempenv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace settings;

// The lookup uses the stored value name together with the section, so a name that exists only in
// another section doesn't count. The field check then makes sure that the row and the catalogue
// mean the same settings member.
TEST(BindingTable, EveryRowNamesACatalogueValueInItsSection) {
    for (const SettingBinding &row : SettingBindings()) {
        const core::SettingDef *def = core::FindSetting(row.value.c_str(), row.section.c_str());
        // Stops the whole test at the first unknown row, because the next line reads through def.
        ASSERT_NE(def, nullptr) << row.value << " in " << row.section;
        EXPECT_EQ(def->field, row.field) << row.value;
    }
}

TEST(BindingTable, FillAndSaveOrdersAreCompleteAndWithoutGaps) {
    // Opening: 1 to 50, once each.
    std::vector<int> opening;
    for (const SettingBinding *row : OpeningFillRows())
        opening.push_back(row->openingFill);
    // Has to be an ASSERT: the loop below indexes 0 to 49 and would read past the end of a shorter
    // list.
    ASSERT_EQ(opening.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(opening[i], i + 1);

    // The save orders count from 1 within each group, so the row at index 0 must hold 1. An ASSERT
    // in this lambda leaves just the lambda, so one group of the wrong size doesn't stop the
    // others from being checked.
    auto checkGroup = [](const std::vector<const SettingBinding *> &rows, size_t size, const char *what) {
        ASSERT_EQ(rows.size(), size) << what;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->saveOrder, int(i) + 1) << what;
    };
    checkGroup(SaveRows(Written::EverySave), 49, "every save");
    checkGroup(SaveRows(Written::DiskSave), 3, "drives");
    // Rows expected on each settings page. Moving a row to another page means changing two of
    // these counts and closing the gap in the old page's save order.
    const std::map<QString, size_t> pages{{"Settings", 10}, {"Visual", 5},  {"Warning", 10},
                                          {"Premium", 3},   {"PremiumOptions", 11}, {"DUColors", 2},
                                          {"SpeedTest", 1}, {"NetworkAdaptor", 1}};
    for (const auto &[page, size] : pages)
        checkGroup(SaveRows(Written::Page, page), size, page.toLatin1().constData());

    // Every row filled at opening is written at every save and the other way round.
    for (const SettingBinding &row : SettingBindings()) {
        // Rows written with a page therefore must have atOpening false.
        const bool everySave = row.written == Written::EverySave || row.written == Written::DiskSave;
        EXPECT_EQ(row.atOpening, everySave) << row.control;
    }
}

TEST(Conversions, EachKindTakesTheStoredTextAndGivesItBack) {
    testsupport::TempEnv env;
    // The context works on the registry path of env, so env is declared first and outlives it.
    core::ScopedContext context(env.registryPath());

    FlagCheckBox flag;
    QComboBox choice;
    choice.addItems({"a", "b", "c"});
    ColorBox colour;
    QLineEdit text;
    QComboBox fixedList;
    fixedList.addItems({"Telenet Belgium", "Other"});
    QComboBox editableList;
    editableList.setEditable(true);
    QListWidget entries;
    entries.addItems({"0", "1", "2"});
    QComboBox scale;
    for (int i = 0; i < 25; ++i)
        scale.addItem(QString::number(i));

    // Each row is filled and read back at once. The stored and written texts may differ:
    // "&H8000000F" is 2147483663 unsigned, less 4294967296 gives -2147483633, the form written
    // back. Colours end at 16777215 (&HFFFFFF), so 16777216 is refused. The item index matters for
    // the Selected rows alone and is -1 elsewhere.
    const struct {
        QObject *control;
        BindKind kind;
        int item;
        const char *stored;
        bool taken;
        const char *written; // when taken
    } cases[] = {
        {&flag, BindKind::Flag, -1, "0", true, "0"},
        {&flag, BindKind::Flag, -1, "1", true, "1"},
        {&flag, BindKind::Flag, -1, "2", true, "2"},   // greyed, and written back as such
        {&flag, BindKind::Flag, -1, "3", false, ""},
        {&flag, BindKind::Flag, -1, "", false, ""},
        {&choice, BindKind::Choice, -1, "2", true, "2"},
        {&choice, BindKind::Choice, -1, "-1", true, "-1"},
        {&choice, BindKind::Choice, -1, "3", false, ""}, // beyond the list
        {&choice, BindKind::Choice, -1, "x", false, ""},
        {&colour, BindKind::Colour, -1, "&H0", true, "0"},
        {&colour, BindKind::Colour, -1, "16777215", true, "16777215"},
        {&colour, BindKind::Colour, -1, "-2147483633", true, "-2147483633"},
        {&colour, BindKind::Colour, -1, "&H8000000F", true, "-2147483633"},
        {&colour, BindKind::Colour, -1, "-1", false, ""},
        {&colour, BindKind::Colour, -1, "16777216", false, ""},
        {&colour, BindKind::Colour, -1, "&H800000FF", false, ""},
        {&colour, BindKind::Colour, -1, "99999999999", false, ""},
        {&colour, BindKind::Colour, -1, "red", false, ""},
        {&text, BindKind::Text, -1, " any text ", true, " any text "},
        {&fixedList, BindKind::Text, -1, "Other", true, "Other"},
        {&fixedList, BindKind::Text, -1, "Chello Belgium", false, ""},
        {&editableList, BindKind::Text, -1, "webspace.example", true, "webspace.example"},
        {&entries, BindKind::Selected, 1, "1", true, "1"},
        {&entries, BindKind::Selected, 1, "0", true, "0"},
        {&entries, BindKind::Selected, 5, "1", false, ""},
        {&scale, BindKind::GraphScale, -1, "14.4", true, "0"},
        {&scale, BindKind::GraphScale, -1, "33,6", true, "33,6"},
        {&scale, BindKind::GraphScale, -1, "1024000", true, "1024000"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FillControl(c.control, c.kind, c.stored, c.item), c.taken) << c.stored;
        if (c.taken) {
            EXPECT_EQ(ControlText(c.control, c.kind, c.item).value_or("<none>"), QString(c.written)) << c.stored;
        }
    }

    // A refused value leaves the control as it was.
    colour.SetBackColor(255);
    EXPECT_FALSE(FillControl(&colour, BindKind::Colour, "-1"));
    EXPECT_EQ(colour.BackColor(), 255);
    choice.setCurrentIndex(1);
    // The list has three entries, so 7 is out of range and index 1 must survive the refusal.
    EXPECT_FALSE(FillControl(&choice, BindKind::Choice, "7"));
    EXPECT_EQ(choice.currentIndex(), 1);

    // Scrambled rows are written scrambled.
    text.setText("alice");
    EXPECT_EQ(ControlText(&text, BindKind::Scrambled).value_or(""), core::ScrambleString("alice"));
    // Scrambling a second time gives the plain text back, so one function serves both directions.
    EXPECT_EQ(core::ScrambleString(ControlText(&text, BindKind::Scrambled).value_or("")), QString("alice"));
}

TEST(Conversions, AClickMovesAGreyedBoxToTicked) {
    FlagCheckBox box;
    // The greyed state 2 is set from code here; the clicks go 2, 1, 0, 1 and don't return to it.
    box.SetValue(2);
    EXPECT_EQ(box.Value(), 2);
    box.click();
    EXPECT_EQ(box.Value(), 1);
    box.click();
    EXPECT_EQ(box.Value(), 0);
    box.click();
    EXPECT_EQ(box.Value(), 1);
}

TEST(Conversions, DriveEntriesGiveTheirDriveNumbers) {
    // The number is the letter's place in the alphabet: C is 3, Z is 26. The letter has to stand
    // in brackets, so a bare "C:" gives 0.
    EXPECT_EQ(DriveNumberOfEntry("Local Disk (C:)"), 3);
    EXPECT_EQ(DriveNumberOfEntry("Data (Z:)"), 26);
    EXPECT_EQ(DriveNumberOfEntry("(D:)"), 4);
    EXPECT_EQ(DriveNumberOfEntry("C:"), 0);
}
