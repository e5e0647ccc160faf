/*
 * Delivers a message code with two parameters to an object, first through PostToRegisteredWindow
 * and, when that declines, as a Qt event.
 */
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QObject>

#include "platform/Messages.h"

CWindowMessage::CWindowMessage(UINT message_, WPARAM wParam_, LPARAM lParam_)
    : QEvent(EventType()), message(message_), wParam(wParam_), lParam(lParam_)
{
}

QEvent::Type CWindowMessage::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostWindowMessage(QObject* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return false;
    if (PostToRegisteredWindow(window, message, wParam, lParam))
        return true;
    // The event queue owns and deletes the event, so it must come from the heap.
    QCoreApplication::postEvent(window, new CWindowMessage(message, wParam, lParam));
    return true;
}
