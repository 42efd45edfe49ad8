#include "quenview/snapshot/snapshot.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>

#include "quenview/ui/drive_info_dlg.h"
#include "quenview/ui/port_tree_widget.h"
#include "quenview/ui/usb_view_dlg.h"
#include "quenview/ui/viewer_app.h"

namespace quenview {
namespace {

// Time for a real window system to map and paint the window before it is read back.
constexpr int kSettleMs = 700;

// On a real display the picture is read from the screen, so it shows what the server drew;
// elsewhere the widget paints itself into the picture.
bool WritePicture(QWidget& window, const QString& file) {
    QPixmap picture;
    QScreen* screen = window.screen();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && screen != nullptr) {
        const QRect frame = window.frameGeometry();
        picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = window.grab();
    }
    if (picture.isNull() || !picture.save(file, "PNG")) {
        std::fprintf(stderr, "quenview_snapshot: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

void SelectFirst(DriveInfoDlg& dialog, bool withSettings) {
    const QString noCis = QStringLiteral("(No CIS)");
    QComboBox* list = dialog.DriveList();
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).endsWith(noCis) != withSettings) {
            list->setCurrentIndex(i);
            dialog.OnSelChange(i);
            return;
        }
    }
}

// Clicks the box of the last hub below the first root hub (the root hub itself when it has no
// hub below it), so that the ports walked before it stay as they are.
void CheckLastHub(USBViewDlg& port) {
    QTreeWidget* tree = port.TreeWidget();
    if (tree->topLevelItemCount() == 0 || tree->topLevelItem(0)->childCount() == 0) {
        return;
    }
    QTreeWidgetItem* hub = tree->topLevelItem(0)->child(0);
    for (int i = hub->childCount() - 1; i >= 0; --i) {
        if (hub->child(i)->childCount() > 0) {
            hub = hub->child(i);
            break;
        }
    }
    port.OnTreeClick(hub, true);
}

}  // namespace

bool ParseSnapshotScene(const QString& name, SnapshotScene& scene) {
    static const struct {
        const char* name;
        SnapshotScene scene;
    } kScenes[] = {{"drive", SnapshotScene::SelectedDrive},
                   {"nocis", SnapshotScene::NoCis},
                   {"rescan", SnapshotScene::RescanWait},
                   {"ports", SnapshotScene::PortDialog}};
    for (const auto& entry : kScenes) {
        if (name == QLatin1String(entry.name)) {
            scene = entry.scene;
            return true;
        }
    }
    return false;
}

void ArmSnapshot(ViewerApp& app, const SnapshotRequest& request) {
    app.SetDialogHook([request](DriveInfoDlg& dialog) {
        QTimer::singleShot(kSettleMs, &dialog, [request, &dialog] {
            switch (request.scene) {
                case SnapshotScene::SelectedDrive:
                    SelectFirst(dialog, true);
                    break;
                case SnapshotScene::NoCis:
                    SelectFirst(dialog, false);
                    break;
                case SnapshotScene::RescanWait:
                    dialog.StartRescanWait(platform::DeviceChange::Arrival);
                    break;
                case SnapshotScene::PortDialog:
                    dialog.SetPortDialogHook([request](USBViewDlg& port) {
                        QTimer::singleShot(kSettleMs, &port, [request, &port] {
                            CheckLastHub(port);
                            QTimer::singleShot(kSettleMs, &port, [request, &port] {
                                WritePicture(port, request.file);
                                port.OnPortOk();
                            });
                        });
                    });
                    dialog.OpenPortDialog();
                    dialog.done(0);
                    return;
            }
            QTimer::singleShot(kSettleMs, &dialog, [request, &dialog] {
                WritePicture(dialog, request.file);
                dialog.done(0);
            });
        });
    });
}

}  // namespace quenview
