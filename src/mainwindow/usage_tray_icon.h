// The usage tray icon: its tooltip and its coloured 16 x 16 picture (one bar,
// two bars or the percentage as digits), computed from the statistics and the
// tray settings. The window hands the tooltip and the picture to the tray form.
#pragma once

#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "core/usage_stats.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>

namespace mainwindow {

// Frame colours of the bar pictures.
inline const QColor kTrayGrey{128, 128, 128};
inline const QColor kTrayWhite{255, 255, 255};

// The colour band of a whole percentage: 0..50 green, 51..70 yellow, 71..90
// orange, above 90 red; nullopt below 0.
std::optional<QColor> UsageBandColor(int percent);

// The text style's font for a value, in the design face "MS Serif" as the
// font table replaces it: below 100 8 points bold, else 6 points
// regular, without anti-aliasing (pixels are the text colour or transparent).
QFont TrayTextFont(int percent);

// The button-face colour: the pictures' background, transparent in the tray.
QColor TrayMaskColor();

struct TrayPicture {
    enum Kind {
        Keep,         // the tray keeps its previous picture
        ProgramIcon,  // the tray shows the program's own icon
        Image,        // the tray shows image
    };
    Kind kind = Keep;
    QImage image;     // 16 x 16, ARGB32; pixels of the mask colour are transparent
};

// One value in the style of TrayIcon (0 program icon, 1 bar, 2 digits
// in textColor, any other style a fully transparent picture). A textColor
// that is no colour leaves the previous picture.
TrayPicture DrawUsageTrayIcon(int percent, const QColor &colour, int style, const QString &textColor,
                              const QColor &maskColor = TrayMaskColor());
// Two values side by side for style 1; any other style draws percent1 as
// DrawUsageTrayIcon does.
TrayPicture DrawUsageTrayIconDouble(int percent1, const QColor &colour1, int percent2, const QColor &colour2,
                                    int style, const QString &textColor, const QColor &maskColor = TrayMaskColor());

struct UsageTrayIcon {
    // The tray form's tooltip; nullopt keeps it.
    std::optional<QString> tooltip;
    // When set, the in-memory TrayIcon setting becomes this value (the stored
    // setting is not changed).
    std::optional<QString> trayIconSetting;
    int value1 = 0, value2 = 0;
    TrayPicture picture;
};

// The tray state after a refresh (updating false) or when a fetch starts
// (updating true: the updating tooltip and the program's icon).
UsageTrayIcon ComputeTrayIcon(bool updating, const core::UsageStats &stats, const core::SettingsValues &settings,
                              const core::LangTexts &texts, const QColor &maskColor = TrayMaskColor());

} // namespace mainwindow
