// One row of the disk window: volume name, free and total space, the
// used-space bar, the read and write lamps and the speed. The window feeds it
// through the write-only setters and asks it to lay its columns out; the
// total row's layout also places the window's column headings.
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;

namespace mainwindow {

// Designed sizes, in pixels.
inline constexpr int kDiskBarWidth = 65;
inline constexpr int kDiskBarHeight = 13;
inline constexpr int kDiskLampSize = 13;
inline constexpr int kDiskRowHeight = 17;

// The used-space bar: white, then columns 0 to filled painted over the full
// height in barColor (a colour number, red in the low byte); filled is
// used / total x the bar's width, halves to even; 0 when total is 0.
QImage DrawDiskUsedBar(const QString &volumeUsed, const QString &volumeTotal, int64_t barColor);
// A lamp: a disc, green (read) or red (write) when active, dark grey when idle,
// on a transparent ground.
QImage DrawDiskLamp(bool active, bool write);
// Used share of a drive in whole percent, halves to even; 0 for a 0-MB drive.
int DiskUsedPercent(double usedMB, double totalMB);
// The bar colour by used share: green to 50, yellow to 70, orange to 90, red above.
int64_t DiskBarColor(int percent);
// The font the rows and headings draw with ("MS Sans Serif" at its designed size).
QFont DiskWindowFont(bool bold = false);

class DiskInfoControl : public QWidget {
    Q_OBJECT
public:
    explicit DiskInfoControl(QWidget *parent = nullptr);

    void SetBackColor(int64_t color);
    void SetShowUsedBar(bool value) { showUsedBar_ = value; }
    void SetShowReadWrite(bool value) { showReadWrite_ = value; }
    void SetBoldText(bool value) { boldText_ = value; }
    void SetVolumeName(const QString &value) { volumeName_ = value; }
    void SetVolumeFree(const QString &value) { volumeFree_ = value; }
    void SetVolumeTotal(const QString &value) { volumeTotal_ = value; }
    void SetVolumeUsed(const QString &value) { volumeUsed_ = value; }
    void SetSpeed(const QString &value) { speed_ = value; }
    void SetWriteActivity(bool value) { writeActivity_ = value; }
    void SetReadActivity(bool value) { readActivity_ = value; }
    void SetBarColor(int64_t value) { barColor_ = value; }

    void UpdateVolumeInfo();
    void UpdateActivityInfo();
    void Refresh();
    // nameMode 0 hides the name, 1 narrow, 2 wide; each flag shows its column.
    // Returns the row's width in pixels. With bold, the window's headings
    // (setHeadings) are placed and shown or hidden with the columns.
    int16_t SetLayout(int nameMode, bool showFree, bool showTotal, bool showUsed, bool showRW, bool showSpeed,
                      bool bold = false);

    // The window's six column headings, for the total row's layout.
    void setHeadings(const QList<QLabel *> &headings);

    QLabel *lblVolumeName = nullptr;
    QLabel *lblVolumeFree = nullptr;
    QLabel *lblVolumeTotal = nullptr;
    QLabel *picDiskInfo = nullptr;
    QLabel *picRead = nullptr;
    QLabel *picWrite = nullptr;
    QLabel *lblSpeed = nullptr;

    int64_t backColor() const { return backColor_; }
    const QImage &barPicture() const { return bar_; }
    bool readShownActive() const { return readShown_; }
    bool writeShownActive() const { return writeShown_; }

signals:
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y
    // relative to the control.
    void MouseDown(int16_t button, int16_t shift, float x, float y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int PlaceControl(QWidget *part, bool shown, int left, int gap);
    void raiseMouseDown(QMouseEvent *event, QPoint offset);

    int64_t backColor_ = 0xFFFFFF;
    bool showUsedBar_ = true, showReadWrite_ = true, boldText_ = false;
    QString volumeName_, volumeFree_, volumeTotal_, volumeUsed_, speed_;
    bool writeActivity_ = false, readActivity_ = false;
    bool readShown_ = false, writeShown_ = false, lampsDrawn_ = false;
    int64_t barColor_ = 0;
    QImage bar_;
    QList<QPointer<QLabel>> headings_;
};

} // namespace mainwindow
