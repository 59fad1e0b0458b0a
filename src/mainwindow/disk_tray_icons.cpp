/*
 * Keeps a tray icon for each wanted drive and draws its small picture and tooltip.
 * UpdateHardDiskTrayList compares the icons with the list made from the settings and the disk
 * table, adds the missing ones and removes those no longer wanted; DrawHardDiskIcons redraws the
 * ones that exist. Icon and drive are linked by the form's "Tag" property, which holds the slot
 * number as text: 0 for all drives, 1 to 26 for the letters A to Z.
 */
#include "mainwindow/disk_tray_icons.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/speed_icons.h"
#include "mainwindow/tray_forms.h"
#include "mainwindow/usage_tray_icon.h"

#include <QLocale>
#include <algorithm>

namespace mainwindow {

namespace {

// A drive number piece of the list: 0 to 26, else nothing.
std::optional<int> slotOf(const QString &piece) {
    // An empty piece fails in toInt() and so names no slot. The range test matters because callers
    // use the number as an index into DiskStat.
    bool ok = false;
    const int n = piece.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 26)
        return std::nullopt;
    return n;
}

bool wanted(const core::DiskTable &t, const QString &piece) {
    const auto n = slotOf(piece);
    return n && t.DiskStat[*n].Visible;
}

} // namespace

int HardDiskBarTop(int usedPercent) {
    // 0 % gives row 15, below the last inner row 14, so no bar is painted; 50 % gives 8 and 100 %
    // gives 1. Higher values are cut to 100, which keeps the bar off row 0 of the frame.
    const int p = std::min(usedPercent, 100);
    return static_cast<int>(vb::Round(15 - p / 100.0 * 14));
}

// A style other than 1, 2 or 3, such as the -1 used when the setting yields no choice, paints
// nothing on the background.
QImage DrawHardDiskPicture(int style, int usedPercent, bool readActive, bool writeActive,
                           const QColor &maskColor) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(maskColor);
    const QRgb black = qRgb(0, 0, 0), green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    // Points outside the 16 by 16 picture are dropped, since setPixel needs valid coordinates.
    auto set = [&img](int x, int y, QRgb c) {
        if (x >= 0 && x < 16 && y >= 0 && y < 16)
            img.setPixel(x, y, c);
    };
    const int t = HardDiskBarTop(usedPercent);
    // Column 8 splits the inside into columns 1 to 7 on the left and 9 to 14 on the right.
    auto outerFrame = [&] {
        for (int i = 0; i <= 15; ++i) {
            set(0, i, black);
            set(15, i, black);
            set(i, 0, black);
            set(i, 15, black);
            set(8, i, black);
        }
    };
    if (style == 1) {
        for (int i = 0; i <= 15; ++i) {
            set(2, i, black);
            set(13, i, black);
        }
        for (int x = 2; x <= 13; ++x) {
            set(x, 0, black);
            set(x, 15, black);
        }
        for (int y = t; y <= 14; ++y)
            for (int x = 3; x <= 12; ++x)
                set(x, y, green);
        // Short marks at both edges, drawn after the fill so that they stay visible on it.
        for (int y : {3, 6, 9, 12})
            for (int x : {3, 4, 11, 12})
                set(x, y, black);
    } else if (style == 2) {
        outerFrame();
        for (int y = 1; y <= 14; ++y) {
            if (readActive)
                for (int x = 1; x <= 7; ++x)
                    set(x, y, green);
            if (writeActive)
                for (int x = 9; x <= 14; ++x)
                    set(x, y, red);
        }
    } else if (style == 3) {
        // The left half holds the usage bar; on the right, rows 7 and 8 part the read field above
        // from the write field below.
        outerFrame();
        for (int y = t; y <= 14; ++y)
            for (int x = 1; x <= 7; ++x)
                set(x, y, green);
        for (int x = 9; x <= 14; ++x) {
            if (readActive)
                for (int y = 1; y <= 6; ++y)
                    set(x, y, green);
            set(x, 7, black);
            set(x, 8, black);
            if (writeActive)
                for (int y = 9; y <= 14; ++y)
                    set(x, y, red);
        }
    }
    return ApplyMaskColor(img, maskColor);
}

QString HardDiskTip(int driveIndex, const core::DiskStatRecord &record, const core::LangTexts &texts) {
    const QString free = vb::NumText(record.FreeMB, QLocale::c()) + QStringLiteral(" MB");
    // Slot 0 has no drive letter. For the others 64 is added to the slot: 3 gives 67, the letter
    // C.
    if (driveIndex == 0)
        return texts.TxtAllDrives + QStringLiteral(" - ") + texts.TxtDiskFree + QStringLiteral(": ") + free;
    return record.Name + QStringLiteral(" (") + QChar(driveIndex + 64) + QStringLiteral(":) - ") + texts.TxtDiskFree +
           QStringLiteral(": ") + free;
}

QStringList HardDiskTrayList(const core::DiskTable &table, int iconType) {
    // With slot 0 visible, "3;4;" becomes "0;3;4;" and splits into 0, 3, 4 and an empty piece.
    QString list = table.DriveNumberList;
    if (table.DiskStat[0].Visible)
        list = QStringLiteral("0;") + list;
    // Splitting an empty string still gives one empty piece, so removeLast() below has something
    // to take and the result is an empty list.
    if (iconType == 0)
        list.clear();
    QStringList pieces = list.split(QLatin1Char(';'));
    pieces.removeLast();   // the empty piece after the final ";"
    return pieces;
}

DiskTrayIcons::DiskTrayIcons(frmMain *host) : QObject(host), host_(host) {}

// The forms are created without a parent, so they are deleted here; delete ignores a null entry.
DiskTrayIcons::~DiskTrayIcons() {
    for (const auto &f : DiskTrayForms)
        delete f.data();
}

void DiskTrayIcons::UpdateHardDiskTrayList() {
    const core::Context &c = core::ctx();
    const QStringList list =
        HardDiskTrayList(c.disks, c.settings.choice(core::setting::DriveTrayIconType).value_or(-1));
    for (const QString &piece : list) {
        if (!wanted(c.disks, piece))
            continue;
        // wanted() has already turned away pieces that name no slot, so the value can be taken
        // without a test.
        const int n = *slotOf(piece);
        const bool present = std::any_of(DiskTrayForms.begin(), DiskTrayForms.end(), [n](const auto &f) {
            return f && f->property("Tag").toString() == QString::number(n);
        });
        if (!present)
            ShowNewForm(n);
    }
    // RemoveTrayForm takes away at most one form and tells whether it did, so it is called until
    // nothing is left to remove.
    if (!DiskTrayForms.isEmpty())
        while (RemoveTrayForm(list)) {
        }
}

void DiskTrayIcons::ShowNewForm(int driveIndex) {
    auto *form = new frm_tray_harddisk;
    DiskTrayForms.append(form);
    // The main window's icon is used for adding; DrawHardDiskIcon below replaces it with the
    // drive's picture.
    form->SetPicture(host_ ? host_->windowIcon().pixmap(16, 16).toImage() : QImage());
    // Tagged before its icon is added: a D-Bus tray knows the icon by it.
    form->setProperty("Tag", QString::number(driveIndex));
    // The icon has to be added before DrawHardDiskIcon sends its NIM_MODIFY.
    form->UpdateIcon(TrayForm::NIM_ADD);
    form->host = host_;
    DrawHardDiskIcon(form, driveIndex);
}

bool DiskTrayIcons::RemoveTrayForm(const QStringList &list) {
    const core::DiskTable &t = core::ctx().disks;
    for (int i = 0; i < DiskTrayForms.size(); ++i) {
        frm_tray_harddisk *form = DiskTrayForms[i];
        const QString tag = form ? form->property("Tag").toString() : QString();
        // A form is kept while some piece names its slot and that slot is visible. An entry whose
        // form is already gone counts as not kept, so it is dropped from the list too.
        const bool keep = form && std::any_of(list.begin(), list.end(), [&](const QString &piece) {
                              const auto n = slotOf(piece);
                              return n && t.DiskStat[*n].Visible && QString::number(*n) == tag;
                          });
        if (!keep) {
            // removeAt() shifts the later entries, so the search stops after this one and the next
            // call starts afresh.
            DiskTrayForms.removeAt(i);
            if (form) {
                form->UpdateIcon(TrayForm::NIM_DELETE);
                delete form;
            }
            return true;
        }
    }
    return false;
}

void DiskTrayIcons::DrawHardDiskIcons() {
    for (const auto &form : DiskTrayForms)
        if (form)
            if (const auto n = slotOf(form->property("Tag").toString()))
                DrawHardDiskIcon(form, *n);
}

void DiskTrayIcons::DrawHardDiskIcon(frm_tray_harddisk *frm, int driveIndex) {
    // Slots run from 0 to 26, the same range slotOf accepts.
    if (!frm || driveIndex < 0 || driveIndex > 26)
        return;
    const core::Context &c = core::ctx();
    const core::DiskStatRecord &r = c.disks.DiskStat[driveIndex];
    frm->SetPicture(DrawHardDiskPicture(c.settings.choice(core::setting::DriveTrayIconType).value_or(-1),
                                        r.UsedPercent, r.ReadActive, r.WriteActive, TrayMaskColor()));
    frm->SetTooltip(HardDiskTip(driveIndex, r, c.texts));
    frm->UpdateIcon(TrayForm::NIM_MODIFY);
}

} // namespace mainwindow
