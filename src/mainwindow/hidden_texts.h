// Texts for the labels of a window while it is hidden. Setting a label's text
// costs a relayout, a repaint request and an accessibility notice, all for
// nobody while the window is hidden (most of the program's life, with texts
// changing every second). The texts wait here instead and go onto their
// labels as the window is shown, before it is drawn; while visible, texts go
// straight to the labels.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace mainwindow {

class HiddenTexts : public QObject {
    Q_OBJECT
public:
    // Watches window for being shown; the labels must lie in it.
    explicit HiddenTexts(QWidget *window);

    // Sets label's text now when the window is visible, else when it is shown.
    void setText(QLabel *label, const QString &text);
    // The text label shows, or will show once the window is shown.
    QString text(const QLabel *label) const;
    // The number of labels whose text waits for the window to be shown.
    qsizetype waiting() const { return waiting_.size(); }
    // Puts the waiting texts onto their labels.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Waiting {
        QPointer<QLabel> label;
        QString shownThen; // the label's text when this one was put aside
        QString text;
    };
    QWidget *window_;
    QHash<const QLabel *, Waiting> waiting_;
};

} // namespace mainwindow
