// A label that keeps its designed rectangle and still shows its whole text:
// a text too wide for the rectangle in the window font is drawn in the font
// table's narrow face, then a pixel smaller at a time down to a floor, the
// way a figure is squeezed into its box on paper. Texts that fit draw as any
// label does.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace ui {

// The smallest pixel size a squeezed text is drawn at.
inline constexpr int kFitFloorPixels = 9;

// The font that holds text within room (flags as QPainter::drawText takes
// them): font itself when it does, else the narrow face of the font table at
// font's pixel size and below, down to kFitFloorPixels; the last tried when
// none does.
QFont FittingFont(const QFont &font, const QString &text, const QSize &room, int flags);

class FitLabel : public QLabel {
    Q_OBJECT
public:
    explicit FitLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // How far right the text may reach, in the label's pixels (0: its whole
    // width), for a label whose designed rectangle runs under a neighbour.
    void setFitWidth(int pixels);
    int fitWidth() const { return fitWidth_; }
    // Keeps a blank's width free at the right, for a caption that a value
    // follows directly ("Received:" then "175,27 MB").
    void setKeepsBlankAfter(bool keep);

    // The rectangle the text is drawn in and the font it is drawn with.
    QRect textRoom() const;
    int textFlags() const;
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int fitWidth_ = 0;
    bool keepBlank_ = false;
};

} // namespace ui
