// VelnorButton: the program's own push button. It paints itself completely
// (face by style, bevels, picture, caption, focus marks), follows the pointer
// with a hover state, can play sounds, open a link and carry a picture. The
// windows set Caption, Enabled and Visible and handle Click.
#pragma once

#include "ui/velnorbutton_paint.h"

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace ui {

// Mouse codes of the original's events: button 1 left, 2 right, 4 middle (0
// any other); shift state 1 Shift, 2 Ctrl, 4 Alt.
int vbButton(Qt::MouseButton b);
int vbShift(Qt::KeyboardModifiers m);

class PropertyBag;

class VelnorButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    // name is the name the host gives the instance (the default caption).
    explicit VelnorButton(QWidget *parent = nullptr, const QString &name = QString());
    ~VelnorButton() override;

    // ---- Persistence (the host's property store) ----
    // The values of a new instance; repaints.
    void InitProperties();
    // Reads the stored properties, a missing key giving its default.
    void ReadProperties(const PropertyBag &bag);
    // Writes the 29 properties.
    void WriteProperties(PropertyBag &bag) const;
    // The design every button of the program's windows carries: style 3, a
    // 16 by 16 picture, the hand cursor, no sounds, no link, no focus rectangle.
    void ApplyWindowDesign();

    // ---- Public members ----
    void Refresh();
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value);
    QFont Font() const { return gFont_; }
    void SetFont(const QFont &value);
    WId hwnd() const { return effectiveWinId(); }
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int value);
    std::optional<QCursor> MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(const std::optional<QCursor> &value);
    bool ShowFocusRect() const { return showFocusRect_; }
    void SetShowFocusRect(bool value);
    void GoToURL();
    QString URL() const { return url_; }
    void SetURL(const QString &value);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &value);
    int ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(int value);
    int PicturePosition() const { return picturePosition_; }
    void SetPicturePosition(int value);
    ButtonPicture Picture() const { return picture_; }
    void SetPicture(const ButtonPicture &value);
    int PictureWidth() const { return pictureWidth_; }
    void SetPictureWidth(int value);
    int PictureHeight() const { return pictureHeight_; }
    void SetPictureHeight(int value);
    int PictureSize() const { return pictureSize_; }
    void SetPictureSize(int value);
    ButtonPicture PictureHover() const { return pictureHover_; }
    void SetPictureHover(const ButtonPicture &value);
    int64_t XPColor_Pressed() const { return xpColorPressed_; }
    void SetXPColor_Pressed(int64_t value);
    int64_t XPColor_Hover() const { return xpColorHover_; }
    void SetXPColor_Hover(int64_t value);
    bool XPDefaultColors() const { return xpDefaultColors_; }
    void SetXPDefaultColors(bool value);
    int64_t BackColor() const { return backColor_; }
    void SetBackColor(int64_t value);
    int64_t ForeColor() const { return foreColor_; }
    void SetForeColor(int64_t value);
    QString SoundOver() const { return soundOver_; }
    void SetSoundOver(const QVariant &value);
    QString SoundClick() const { return soundClick_; }
    void SetSoundClick(const QString &value);
    QString version() const;
    void SetVersion(const QString &value);
    bool DefCurHand() const { return defCurHand_; }
    void SetDefCurHand(bool value);
    bool XPShowBorderAlways() const { return xpShowBorderAlways_; }
    void SetXPShowBorderAlways(bool value);
    int64_t MaskColor() const { return maskColor_; }
    void SetMaskColor(int64_t value);
    bool TransparentBG() const { return transparentBG_; }
    void SetTransparentBG(bool value);
    int16_t BEVEL() const { return bevel_; }
    void SetBEVEL(int16_t value);
    int16_t BEVELDEPTH() const { return bevelDepth_; }
    void SetBEVELDEPTH(int16_t value);

    // ---- What the host reports (not stored) ----
    void SetDesignMode(bool value);
    void SetDisplayAsDefault(bool value);

    // ---- Inspection ----
    // The state the next repaint draws.
    ButtonFace FaceState() const;
    // The face as it is drawn: painted again first when a change made it stale.
    QImage SurfaceImage() const { return face(); }
    // The access key the caption gives, in lower case ("" for none).
    QString AccessKeys() const { return accessKeys_; }
    ButtonPicture NormalPicture() const { return normalPicture_; }
    int OriginalPicSizeW() const { return originalPicSizeW_; }
    int OriginalPicSizeH() const { return originalPicSizeH_; }
    bool HasFocus() const { return hasFocus_; }
    bool IsDown() const { return isDown_; }
    bool IsHover() const { return isHover_; }
    bool OverTimerActive() const { return overTimer_.isActive(); }

    // The smallest width and height in pixels; below it the control grows.
    static constexpr int kMinimumPixels = 10;
    // The hover timer's interval in milliseconds.
    static constexpr int kOverInterval = 10;

signals:
    // Events raised to the host. Button: 1 left, 2 right, 4 middle; Shift: 1
    // shift, 2 control, 4 alt; x and Y in pixels; key codes are the desktop's
    // virtual key codes (32 Space, 13 Enter, 65 "A" ...).
    void Click();
    void KeyDown(int KeyCode, int Shift);
    void KeyPress(int KeyAscii);
    void KeyUp(int KeyCode, int Shift);
    void MouseDown(int Button, int Shift, float x, float Y);
    void MouseMove(int Button, int Shift, float x, float Y);
    void MouseUp(int Button, int Shift, float x, float Y);
    void MouseIn(int Shift);
    void MouseOut(int Shift);
    // A stored property changed (the host's property-changed notice).
    void PropertyChanged(const QString &name);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    struct MouseDownRecord {
        int button = 0;
        int shift = 0;
        float x = 0;
        float y = 0;
    };

    void handleResize();
    void mouseDownHandling(int button, int shift, float x, float y);
    void mouseUpHandling(int button, int shift, float x, float y);
    void onOverTimer();
    void accessKeyPressed();
    void SetAccessKey();
    void applyCursor();
    void PlayWave(const QString &file);
    bool inside(float x, float y) const;
    QFont ambientFont() const;
    void notify(const char *name);

    // Stored properties.
    QString caption_;
    int picturePosition_ = 1;
    int buttonStyle_ = 2;
    ButtonPicture picture_;
    ButtonPicture normalPicture_;
    ButtonPicture pictureHover_;
    int pictureWidth_ = 32;
    int pictureHeight_ = 32;
    int pictureSize_ = 1;
    int originalPicSizeW_ = 32;
    int originalPicSizeH_ = 32;
    QString url_;
    bool showFocusRect_ = true;
    int16_t bevel_ = 1;
    int16_t bevelDepth_ = 8;
    bool transparentBG_ = false;
    int64_t maskColor_ = 0;
    bool xpShowBorderAlways_ = false;
    bool defCurHand_ = true;
    QString soundOver_;
    QString soundClick_;
    int64_t foreColor_ = 0x80000012;
    int64_t backColor_ = 0x8000000F;
    bool xpDefaultColors_ = true;
    int64_t xpColorPressed_ = 0x80000014;
    int64_t xpColorHover_ = 0x80000016;
    QFont gFont_;
    int mousePointer_ = 0;
    std::optional<QCursor> mouseIcon_;

    // Run-time state.
    bool hasFocus_ = false;
    bool isDown_ = false;
    bool isHover_ = false;
    bool keyHeld_ = false;
    bool pressSeen_ = false;
    bool designMode_ = false;
    bool displayAsDefault_ = false;
    MouseDownRecord lastMouseDown_;
    // The face is painted when it is drawn or read, not at each change: a
    // button of a window that is never shown measures no caption (which
    // takes the font system) and holds no picture of itself. Once drawn, the
    // picture goes (the window's pixels hold it); what it was painted from
    // stays, and paints it again for the next drawing or reading.
    QImage face() const;
    void paintFace() const;
    mutable ButtonLayout layout_;
    mutable ButtonFace painted_;   // what the face was last painted from
    mutable QImage surface_;       // that painting, until it is drawn
    mutable bool faceStale_ = true;
    QString accessKeys_;
    int shortcutId_ = 0;
    bool masked_ = false;
    // While set, a repaint asked for is held and done once when it clears.
    bool holdRefresh_ = false;
    bool refreshHeld_ = false;
    QTimer overTimer_;
};

} // namespace ui
