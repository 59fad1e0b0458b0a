// A one-line text shown like a web link: while the mouse is over it the text
// takes the hover colour, may be underlined, shows the link pointer and a
// tooltip; a click opens the link in the default browser.
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;
class QTemporaryFile;

namespace ui {

class PropertyBag;

class HyperLink : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    // The HyperLink property (its accessors cannot carry the class's name).
    Q_PROPERTY(QString HyperLink READ Link WRITE SetLink)
public:
    // The link of a new instance.
    static constexpr const char *kPlaceholderLink = "http://www.example.com/";

    explicit HyperLink(QWidget *parent = nullptr);
    ~HyperLink() override;

    // ---- Persistence (the host's property store) ----
    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    // Writes the properties, leaving out each value equal to its writing
    // default.
    void WriteProperties(PropertyBag &bag) const;

    // ---- Members, in slot order ----
    bool Enabled() const;
    void SetEnabled(bool value);
    QFont Font() const;
    void SetFont(const QFont &value);
    QString Link() const { return link_; } // the HyperLink property
    void SetLink(const QString &value);    // stored trimmed
    QString Caption() const;
    void SetCaption(const QString &value);
    int16_t Alignment() const { return alignment_; } // 0 left, 1 right, 2 centre
    void SetAlignment(int16_t value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int64_t HoverColor() const { return hoverColor_; }
    void SetHoverColor(int64_t value);
    int16_t Appearance() const { return appearance_; } // 0 flat, 1 3D
    void SetAppearance(int16_t value);
    int16_t BorderStyle() const { return borderStyle_; } // 0 none, 1 fixed single
    void SetBorderStyle(int16_t value);
    int64_t ForeColor() const { return foreColor_; }
    void SetForeColor(int64_t value);
    int64_t BackColor() const { return backColor_; }
    void SetBackColor(int64_t value);
    bool AutoToolTip() const { return autoToolTip_; }
    void SetAutoToolTip(bool value);
    bool SoundOn() const { return soundOn_; }
    void SetSoundOn(bool value);
    bool MOUnderline() const { return moUnderline_; }
    void SetMOUnderline(bool value);
    bool MOPointer() const { return moPointer_; }
    void SetMOPointer(bool value);
    long SoundID() const { return soundId_; }
    void SetSoundID(long value);
    // Shows the about box modally.
    void About();
    // Takes the colours a placed link reads from a host design that stores
    // none: the host's text and background colours (a new instance's text
    // colour is the design default, which is not stored).
    void UseHostColors();

    // ---- Inspection ----
    bool IsHovering() const { return hover_; }
    QLabel *Label() const { return lblHyperlink_; }
    static QCursor LinkCursor();
    static constexpr int kHoverInterval = 50;

signals:
    void Click();
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseOver(int Button, int Shift, float X, float Y);
    void MouseOut();
    void MouseUp(int Button, int Shift, float X, float Y);
    void Change();
    // A stored property changed (the host's property-changed notice).
    void PropertyChanged(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void ApplyAutoSize();
    void applyColors();
    void applyFrame();
    void applyAlignment();
    void hoverStart(int button, int shift, float x, float y);
    void onTimer();
    bool IsMouseOver() const;
    void LeaveHover();
    void labelClick();
    void PlayResSound(long id);
    QFont hostFont() const;
    int64_t hostForeColor() const;
    int64_t hostBackColor() const;

    QLabel *lblHyperlink_;
    QTimer myTimer_;

    QString link_;
    int64_t hoverColor_ = 255;
    bool autoToolTip_ = true;
    bool soundOn_ = true;
    long soundId_ = 101;
    bool moUnderline_ = true;
    bool moPointer_ = true;
    int16_t alignment_ = 0;
    bool autoSize_ = true;
    int16_t appearance_ = 1;
    int16_t borderStyle_ = 0;
    int64_t foreColor_ = 4210752;
    int64_t backColor_ = 0x8000000F;

    bool hover_ = false;
    int64_t savedColor_ = 0;
    QByteArray soundData_;
    std::unique_ptr<QTemporaryFile> soundFile_;
};

} // namespace ui
