#pragma once
// The About box: the application icon, the program's version line and an OK button.
#include <QDialog>

namespace quenview {

class AboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDlg(QWidget* parent = nullptr);
};

}  // namespace quenview
