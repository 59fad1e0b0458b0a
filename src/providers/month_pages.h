// What the modules that fetch a chosen month share: the month and year they
// ask, the month menu's check mark, the cleaning passes, the day cells and
// figures of their tables, and the failure of a fetch that read no figures.
#pragma once

#include "providers/page_helpers.h"
#include "providers/textbox.h"

#include <QString>
#include <optional>

namespace providers {

// The cleaning of a table page whose rows end in "</tr>": tabs become
// blanks, line feeds go, "&nbsp;" becomes "total" (a cell that held only it
// marks a total row), runs of blanks become one; each repeated until none is
// left, letter case ignored. Cleans text in place and returns it.
QString CleanTotalTable(QString &text);

// "-1" becomes the current month's number (no leading zero) and the month
// menu's check mark moves to it; another month is left as it is.
void TakeCurrentMonth(QString &month);

// The number of a month text: "-1" is the current month; another text is
// read as a number (a text that is no month 1 to 12 gives the current month).
int MonthNumber(const QString &month);

// The year a month is asked in: this year, or last year for a month that
// lies after the current one.
int AskedYear(int month);

// "/mm/yyyy" of a month text as asked (see MonthNumber and AskedYear): how
// a day row of that month's table ends its date.
QString AskedMonthSuffix(const QString &month);

// n with at least two digits ("7" gives "07").
QString TwoDigits(int n);

// The day number of a table's first cell: its trimmed text made of digits
// only, 1 to 31; nothing for a heading, a blank or a label.
std::optional<int> DayNumber(const QString &cell);

// The number a page's text gives (the plain value rule), in the form the
// program keeps its figures in.
QString FigureText(const QString &text);

// Round(used * 100 / max) in the kept form; nothing when max is no limit
// (empty, no number or 0).
std::optional<QString> Percentage(const QString &used, const QString &max);

// A fetch that read no figures: FetchOK False and the server-unreachable
// text shown; the saved figures and the old log stay.
void FailUnreachable();

// True when the last request step left a page (more than 100 characters).
bool HasPage();
// The same, failing the fetch (FailUnreachable) when there is none.
bool PageOrFail();

// The main window's scratch text box (a box of its own without one).
class ScratchBox {
public:
    ScratchBox();
    TextBox &operator*() { return box_; }
    TextBox *operator->() { return &box_; }

private:
    TextBox own_;
    TextBox &box_;
};

// Puts a table page into box one row a line: the page buffer stripped of
// every tag but the row and cell ends, cleaned by clean (and left so in the
// page buffer), each "</tr>" a line break. Returns the box's line count.
int TableIntoBox(TextBox &box, QString (*clean)(QString &));

} // namespace providers
