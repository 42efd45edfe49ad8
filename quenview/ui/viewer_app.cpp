#include "quenview/ui/viewer_app.h"

#include <QApplication>
#include <QLocale>

#include "quenview/ui/drive_info_dlg.h"
#include "quenview/ui/interval_timer.h"
#include "quenview/ui/translations.h"

namespace quenview {

ViewerApp::ViewerApp(std::unique_ptr<platform::UsbMachine> machine) : machine_(std::move(machine)) {
    qApp->installEventFilter(&keyGuard_);
}

ViewerApp::~ViewerApp() {
    qApp->removeEventFilter(&keyGuard_);
}

void ViewerApp::InstallTranslation() {
    if (LoadTranslation(translator_, QLocale::system())) {
        QCoreApplication::installTranslator(&translator_);
    }
}

void ViewerApp::CreateTable() {
    table_ = std::make_unique<DriveTable>(*machine_);
}

int ViewerApp::Run() {
    InstallTranslation();
    CreateTable();
    DriveInfoDlg dialog(*table_, *machine_, QtTimers());
    // The window shows at once; the drives join its list as the scan finds them.
    dialog.StartScan();
    if (dialogHook_) {
        dialogHook_(dialog);
    }
    dialog.exec();
    return 0;
}

}  // namespace quenview
