#pragma once
// Pictures of the program for its documentation (scripts/screenshots): once the main dialog is up,
// it sets up one scene, writes a PNG of the window and ends the program.
#include <QString>

namespace quenview {

class ViewerApp;

enum class SnapshotScene {
    SelectedDrive,  // the first drive with stored settings selected
    NoCis,          // the first drive without an information block selected
    RescanWait,     // right after a device arrival
    PortDialog,     // the port dialog with the last hub's ports checked
};

struct SnapshotRequest {
    SnapshotScene scene = SnapshotScene::SelectedDrive;
    QString file;
};

// Parses a scene name ("drive", "nocis", "rescan", "ports"); false for an unknown name.
bool ParseSnapshotScene(const QString& name, SnapshotScene& scene);

// Arranges for the scene to be shown and written when the application runs.
void ArmSnapshot(ViewerApp& app, const SnapshotRequest& request);

}  // namespace quenview
