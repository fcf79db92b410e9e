#include "platform/KeyToggles.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace zolt {
namespace {

bool insertToggled = false;

class TKeyToggleWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key event is offered to the filter once per receiver it travels
        // through; the focus object's own delivery counts.
        if (event->type() == QEvent::KeyPress && watched == QGuiApplication::focusObject()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Insert && !key->isAutoRepeat() &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
                insertToggled = !insertToggled;
        }
        return false;
    }
};

} // namespace

bool InsertKeyToggled()
{
    return insertToggled;
}

void WatchKeyToggles()
{
    static TKeyToggleWatch *watch = nullptr;
    if (watch || !QGuiApplication::instance()) return;
    watch = new TKeyToggleWatch(QGuiApplication::instance());
    QGuiApplication::instance()->installEventFilter(watch);
}

} // namespace zolt
