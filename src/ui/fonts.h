// The windows' fonts. The windows are designed in twips at 15 twips a pixel
// (96 pixels an inch) around a handful of Windows faces; this table names the
// Debian face that stands in for each and gives every font its size in
// pixels, so a text takes the room it was designed for whatever the screen's
// dots per inch (the geometry does not follow them either).
//
// "MS Sans Serif" 8 pt, the face of every window, becomes Liberation Sans at
// 11 pixels: Liberation Sans has Arial's widths, and Arial 8 pt (11 pixels)
// has the widths of Windows' own "MS Sans Serif" 8 pt (about 5 pixels a
// character on average), so the designed rectangles hold their texts as
// designed and keep their proportions.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace ui {

struct FontReplacement {
    const char *designFace;   // as the windows name it
    const char *family;       // the Debian face drawn instead
    QFont::StyleHint hint;    // what to fall back to when the family is missing
};

// Every design face and its replacement, in one table.
const FontReplacement *FontTable(int *count);

// The family that replaces a design face (case-insensitive); a face the table
// does not know is kept.
QString ReplacementFamily(const QString &designFace);

// The pixel height of a size in points at the design's 96 pixels an inch,
// rounded to the nearest pixel as the windows' own font sizes were (8 pt: 11).
int DesignPixelSize(double points);

// The replacement of a design face at a size in points, in pixels.
QFont DesignFont(const QString &designFace, double points, bool bold = false);

// The narrow face a text too wide for its designed rectangle is squeezed into
// (Liberation Sans Narrow: Arial Narrow's widths).
QString NarrowFamily();

// "MS Sans Serif" 8 pt: the font of every window and its menus.
QFont WindowFont();

// Window titles are drawn by the window manager in its own font, not by the
// program: fontconfig's "sans" (DejaVu Sans on Debian) bold at 8 pt, the
// default of openbox and the face and size of many other themes.
QFont TitleBarFont();

// The least width of a framed window whose title bar shows title whole. The
// window manager centres the title, with 3 pixels of padding either side,
// over the whole bar (openbox does), so on each side it needs the room the
// side with more buttons takes: three buttons (minimize, maximize, close; a
// fixed-size window gets them too) of 16 pixels and the bar's 4-pixel edge;
// the window's icon on the other side takes less. Measured against openbox's
// default theme: titles of 80 to 180 pixels show whole at this width, and
// are cut at widths from 1 to 8 pixels below it.
int WindowWidthForTitle(const QString &title);

// Gives a window the window font (its children inherit it).
void UseWindowFont(QWidget *window);

// Makes the window font the application's, so menus, message boxes and every
// window the program opens draw with it.
void UseDesignFonts();

// Reads the system's font configuration (fontconfig's files and caches, the
// slowest part of the first text a window measures). Run ahead on a thread of
// its own at start (platform/ahead.h), it is ready by the time the first
// window needs a font. fontconfig loads its configuration once per process
// and installs it atomically: when the font database asks for it first, it
// loads its own and one of the two is dropped; neither waits for the other.
void LoadFontConfiguration();

} // namespace ui
