#pragma once
// Enter and Escape never close a dialog of the program: the application-wide filter consumes
// those key presses for every window marked as one of ours.
#include <QObject>

class QWidget;

namespace quenview {

// Marks a dialog (and everything inside it) as guarded.
void GuardDialogKeys(QWidget* dialog);

class KeyGuard : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quenview
