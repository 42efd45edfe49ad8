#include "quenview/ui/key_guard.h"

#include <QKeyEvent>
#include <QWidget>

namespace quenview {
namespace {

constexpr const char* kGuardedProperty = "quenviewKeyGuard";

bool IsGuarded(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return false;
    }
    QWidget* window = widget->window();
    return window != nullptr && window->property(kGuardedProperty).toBool();
}

}  // namespace

void GuardDialogKeys(QWidget* dialog) {
    dialog->setProperty(kGuardedProperty, true);
}

bool KeyGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) && IsGuarded(watched)) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quenview
