#pragma once

#include <QEvent>

// The program's private window messages as Qt event types.
namespace zolt {

enum class ZoltEvent : int {
    BeforeTranslate = QEvent::User + 1000, // a form is about to be translated
    PostLanguageChange = QEvent::User + 2000,
    AfterLaunch = QEvent::User + 2001,
    ShowObject = QEvent::User + 2002,
    UpdateTitle = QEvent::User + 2003, // the tree became modified
    BringToFront = QEvent::User + 2004,
    MediaCheck = QEvent::User + 2010,
};

inline QEvent::Type eventType(ZoltEvent e) { return static_cast<QEvent::Type>(e); }

// A message with the two integer parameters window messages carry.
class TZoltMessage : public QEvent {
public:
    TZoltMessage(ZoltEvent type, qintptr wparam = 0, qintptr lparam = 0)
        : QEvent(eventType(type)), wParam(wparam), lParam(lparam)
    {
    }
    qintptr wParam;
    qintptr lParam;
};

// Posts a message; it is delivered after the current action has finished.
void postMessage(QObject *receiver, ZoltEvent type, qintptr wparam = 0, qintptr lparam = 0);
// Sends a message and returns after the receiver handled it.
void sendMessage(QObject *receiver, ZoltEvent type, qintptr wparam = 0, qintptr lparam = 0);

} // namespace zolt
