/*
 * Builds and runs a fixed-size information box with a scrolling text, and blocks the main window
 * while the box is open. The box is not modal: OpenFrom disables the main window by hand, shows
 * the box and lets ActivateForm refresh its icon, position and text. The button, QDialog's reject
 * and a close request from the window system therefore all lead to closeBox, which hides the box
 * and enables the main window again. The box is kept between openings, and its text is put
 * together anew for each one.
 */
#include "ui/frmabout.h"

#include "core/hosts.h"
#include "core/provider_catalogue.h"
#include "core/settings_catalogue.h"
#include "lang/binder.h"
#include "lang/window_stack.h"
#include "ui/velnorbutton.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

// The dialog gets no Qt parent, so the main window does not own it; the pointer serves for the
// icon and for disabling that window while the box is open.
frmAbout::frmAbout(QWidget *mainWindow) : QDialog(nullptr), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmAbout"));
    ui::UseWindowFont(this);
    setWindowTitle(QStringLiteral("About...")); // the language tables set it in the active language
    setModal(false);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedSize(32, 32);

    lblTitle = new QLabel(QString::fromLatin1(kProductTitle), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(DesignFont(QStringLiteral("Arial"), 14, true));

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    txtAbout = new QPlainTextEdit(this);
    txtAbout->setObjectName(QStringLiteral("txtAbout"));
    txtAbout->setReadOnly(true);
    // The lines arrive already broken to length, so the box must not wrap them a second time.
    txtAbout->setLineWrapMode(QPlainTextEdit::NoWrap);

    cmdExit = new VelnorButton(this, QStringLiteral("cmdExit"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->ApplyWindowDesign();
    cmdExit->SetCaption(QStringLiteral("Close"));
    cmdExit->setFixedSize(90, 25);
    connect(cmdExit, &VelnorButton::Click, this, &frmAbout::closeBox);

    auto *title = new QHBoxLayout;
    title->addWidget(imgIcon);
    title->addWidget(lblTitle, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(Line1);
    layout->addWidget(txtAbout, 1);
    layout->addLayout(buttons);
    // Its text scrolls in its box: the box keeps its size.
    setFixedSize(380, 460);

    // Bound last, when the child widgets exist and carry their object names; the destructor undoes
    // it.
    lang::BindWindow(this);
}

frmAbout::~frmAbout() { lang::UnbindWindow(this); }

namespace {

// The statement naming every provider whose site the program reads, in list
// order, wrapped at whole names into lines of at most 51 characters.
QStringList providerStatementLines() {
    // Only providers that are listed and not local are named.
    QStringList names;
    for (const core::ProviderEntry &p : core::ProviderCatalogue())
        if (p.listed && !p.local)
            names << QString::fromLatin1(p.shortName);
    QStringList words;
    // The last two names are joined by "or" and those before them take a comma: A, B, C, D gives
    // "A, B, C or D". A single name takes neither.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i + 1 < names.size() - 1)
            words << names[i] + QLatin1Char(',');
        else if (i + 1 == names.size() - 1)
            words << names[i] << QStringLiteral("or");
        else
            words << names[i];
    }
    words << QStringLiteral("in") << QStringLiteral("any") << QStringLiteral("way.");
    constexpr qsizetype kWidth = 51;
    QStringList lines;
    // Each entry is placed whole, so a name containing spaces is never split. A 45-character line
    // still takes a 5-character word (45 + 1 + 5 = 51), while a 6-character one starts a new line.
    // An entry longer than the limit gets a line to itself.
    for (const QString &word : words) {
        if (!lines.isEmpty() && lines.last().size() + 1 + word.size() <= kWidth)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines;
}

} // namespace

QStringList frmAbout::AboutLines() {
    QStringList lines{
        QString::fromLatin1(kProductTitle),
        QString(),
        QStringLiteral("Copyright \u00a9 2003-2007 the Vondrel project"),
        QString(),
        QString(),
        QString(),
        QStringLiteral("If there are any problems with this"),
        QStringLiteral("product, please don't hesitate to"),
        QStringLiteral("contact us."),
        QString(),
        QString(),
        QStringLiteral("Site"),
        core::HostUrl(QStringLiteral("MakerSite"), QStringLiteral("/"), QStringLiteral("http")),
        QString(),
        QString(),
        QStringLiteral("Idea & Development:"),
        QStringLiteral("The Vondrel developers"),
        QString(),
        QStringLiteral("Translations:"),
        QStringLiteral("Dutch & English: the Vondrel developers"),
        QStringLiteral("French: the Vondrel translators"),
        QStringLiteral("German: the Vondrel translators"),
        QString(),
        QStringLiteral("mIRC Script:"),
        QStringLiteral("The Vondrel developers"),
        QString(),
        QStringLiteral("Disclaimer:"),
        QStringLiteral("This program has been created for educational"),
        QStringLiteral("purposes only. The Author cannot be held"),
        QStringLiteral("responsible for any harm caused by this"),
        QStringLiteral("program. This program may not be published"),
        QStringLiteral("without the Author's permission."),
        QString(),
        QStringLiteral("This program connects to third-party websites"),
        QStringLiteral("and servers. Do not use our software if the"),
        QStringLiteral("service you are trying to contact prohibits this."),
        QString(),
        QStringLiteral("The Author and the maker are not affiliated with"),
    };
    // Continues the sentence that the last fixed line leaves open, so nothing may be put between
    // the two.
    lines << providerStatementLines() << QString() << QString();
    return lines;
}

// The same lines as in the box, but joined with CR LF where the box uses a bare line feed.
QString frmAbout::AboutText() { return AboutLines().join(QStringLiteral("\r\n")); }

void frmAbout::ActivateForm() {
    // 1. The main window's icon.
    const QIcon icon = mainWindow_ ? mainWindow_->windowIcon() : QApplication::windowIcon();
    setWindowIcon(icon);
    imgIcon->setPixmap(icon.pixmap(32, 32));

    // 2. Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Uses the screen's whole area, panels included, and the size with the window frame. On a
        // 1920 by 1080 screen at the origin, a 380 by 460 frame goes to (770, 310). Adding s.x()
        // and s.y() keeps this right for a primary screen that does not start at the origin.
        const QRect s = screen->geometry();
        const QSize size = frameGeometry().size();
        move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
    }

    // 3. The text.
    txtAbout->setPlainText(AboutLines().join(QLatin1Char('\n')));

    // 4. On top when the setting says so; otherwise the stacking is left alone.
    if (core::StoredExactFlag(core::setting::AlwaysOnTop).value_or(false))
        lang::SetTopMost(this, true, true);
}

void frmAbout::OpenFrom(QWidget *mainWindow) {
    // A null argument keeps the main window given earlier.
    if (mainWindow)
        mainWindow_ = mainWindow;
    if (mainWindow_)
        mainWindow_->setEnabled(false);
    // closeBox leaves the box disabled, so it has to be enabled again before it is shown.
    setEnabled(true);
    setVisible(true);
    ActivateForm();
}

void frmAbout::closeBox() {
    setEnabled(false);
    hide();
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

// QDialog calls this for the Escape key. Its own version would hide the box but leave the main
// window disabled.
void frmAbout::reject() { closeBox(); }

void frmAbout::closeEvent(QCloseEvent *e) {
    // Spontaneous events come from the window system, as when the user closes the window by its
    // title bar; a close() call in the program is not spontaneous.
    if (e->spontaneous()) {
        // The close box: the box stays loaded.
        e->ignore();
        closeBox();
        return;
    }
    // The program closing it: it goes like any window.
    e->accept();
}

void frmAbout::changeEvent(QEvent *e) {
    // ActivationChange also arrives when the window loses activation, so isActiveWindow() limits
    // this to gaining it. The title is then set back to the product's, whatever the label held
    // before.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        lblTitle->setText(QString::fromLatin1(kProductTitle));
    QDialog::changeEvent(e);
}

} // namespace ui
