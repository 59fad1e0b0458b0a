/*
 * Reruns InitForm on the graph and disk windows that are visible; each pointer is tested before
 * isVisible, since either window may be absent.
 */
#include "settings/window_hooks.h"

#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"

namespace settings {

void InitShownWindows() {
    mainwindow::Forms &f = mainwindow::forms();
    if (mainwindow::frmGraph *graph = f.graphIfCreated(); graph && graph->isVisible())
        graph->InitForm();
    if (mainwindow::frmDiskInfo *disk = f.diskInfoIfCreated(); disk && disk->isVisible())
        disk->InitForm();
}

} // namespace settings
