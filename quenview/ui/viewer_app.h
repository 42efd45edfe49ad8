#pragma once
// The application: owns the machine and the drive table, scans once before any window exists,
// runs the main dialog modally and ends when it closes. Enter and Escape never close a dialog.
#include <QObject>
#include <QTranslator>
#include <functional>
#include <memory>

#include "platform/usb_machine.h"
#include "quenview/discovery/drive_table.h"
#include "quenview/ui/key_guard.h"

namespace quenview {

class DriveInfoDlg;

class ViewerApp : public QObject {
    Q_OBJECT
  public:
    explicit ViewerApp(std::unique_ptr<platform::UsbMachine> machine);
    ~ViewerApp() override;

    // The whole run: language, first scan, main dialog. Returns the program's exit status.
    int Run();
    // Installs the string table of the user's language.
    void InstallTranslation();
    // Creates the table, empty: the window's first scan fills it.
    void CreateTable();

    DriveTable* Table() const { return table_.get(); }
    // Called with the main dialog before it runs (pictures and tests look at it).
    void SetDialogHook(std::function<void(DriveInfoDlg&)> hook) { dialogHook_ = std::move(hook); }

  private:
    std::unique_ptr<platform::UsbMachine> machine_;
    std::unique_ptr<DriveTable> table_;
    KeyGuard keyGuard_;
    QTranslator translator_;
    std::function<void(DriveInfoDlg&)> dialogHook_;
};

}  // namespace quenview
