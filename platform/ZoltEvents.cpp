/*
 * Delivers messages through Qt's event system, queued or at once; a null receiver drops them.
 */
#include "platform/ZoltEvents.h"

#include <QCoreApplication>

namespace zolt {

void postMessage(QObject *receiver, ZoltEvent type, qintptr wparam, qintptr lparam)
{
    // The event queue deletes a posted event, hence the new.
    if (receiver)
        QCoreApplication::postEvent(receiver, new TZoltMessage(type, wparam, lparam));
}

void sendMessage(QObject *receiver, ZoltEvent type, qintptr wparam, qintptr lparam)
{
    if (!receiver)
        return;
    TZoltMessage msg(type, wparam, lparam);
    QCoreApplication::sendEvent(receiver, &msg);
}

} // namespace zolt
