#include "controls/SearchFieldKeys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

TSearchFieldKeys::TSearchFieldKeys(QWidget *watched, QAbstractItemView *list, std::function<void()> prepare,
                                   std::function<void()> take)
    : QObject(watched), FWatched(watched), FList(list), FPrepare(std::move(prepare)), FTake(std::move(take))
{
    watched->installEventFilter(this);
}

QLineEdit *TSearchFieldKeys::FieldWithFocus() const
{
    if (auto *field = qobject_cast<QLineEdit *>(FWatched)) return field;
    // A key a field leaves alone reaches its parents: the field is the one the
    // window's keys go to.
    auto *field = qobject_cast<QLineEdit *>(FWatched->window()->focusWidget());
    return field && FWatched->isAncestorOf(field) ? field : nullptr;
}

bool TSearchFieldKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWatched || event->type() != QEvent::KeyPress || (Enabled && !Enabled()))
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Alt and Meta combinations belong to the window's shortcuts.
    if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return false;
    const int k = key->key();
    const bool listKey = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
    const bool enter =
        (k == Qt::Key_Return || k == Qt::Key_Enter) && FTake && !(key->modifiers() & ~Qt::KeypadModifier);
    if (!listKey && !enter) return false;
    QLineEdit *field = FieldWithFocus();
    if (!field) return false;
    if (FPrepare) FPrepare();
    if (enter) {
        FTake();
        return true;
    }
    QKeyEvent forwarded(key->type(), k, key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
    QCoreApplication::sendEvent(FList, &forwarded);
    // The view takes the focus for itself when no widget of the application has
    // it (the window is not active yet).
    if (field->window()->focusWidget() != field) field->setFocus();
    return true;
}
