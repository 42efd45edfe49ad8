#include "quenview/ui/about_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "quenview/ui/control_ids.h"
#include "quenview/ui/key_guard.h"
#include "quenview/ui/resources.h"
#include "quenview/version_text.h"

namespace quenview {

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Quenview"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    GuardDialogKeys(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(LoadIconResource(kIconApp).pixmap(32, 32));
    auto* text = new QLabel(QString::fromLatin1(kAboutVersionText), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(id::kAboutOk));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(text, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // as large as its contents, never resized
    setLayout(layout);
}

}  // namespace quenview
