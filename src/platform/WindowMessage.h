#pragma once
// Messages posted to a window object: a code with two parameters, delivered in the receiver's
// thread through the Qt event queue. Posting is thread-safe; a heap payload passed in lParam
// belongs to the receiver once the message is posted.
#include <QEvent>

#include "platform/WinTypes.h"

class QObject;

constexpr UINT WM_USER = 0x0400;

class CWindowMessage : public QEvent {
public:
    CWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The event type every window message is delivered with.
    static QEvent::Type EventType();

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Posts a message to a window object; false when the window is null.
bool PostWindowMessage(QObject* window, UINT message, WPARAM wParam, LPARAM lParam);
