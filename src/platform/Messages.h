#pragma once
// Window handles for messages that cross threads and module boundaries.
//
// A window object that receives messages from other threads (plug-in worker threads, the
// host's own workers) is registered once and gets an opaque handle. Posting through the handle
// is thread-safe and never blocks on the receiver; once the receiver has been destroyed the
// handle is dead and every post to it fails, so the sender keeps (and frees) its payload
// instead of handing it to a window that no longer exists. Handles are never reused.
//
// Messages arrive in the receiver's thread as CWindowMessage events, in the order they were
// posted (through the handle or with PostWindowMessage to the registered object). Messages
// posted in a burst travel together: the receiver gets them one after another from a single
// queued event.
#include <QString>

#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

class QObject;

struct HWND__;
using HWND = HWND__*;

// Registers a window object and returns its handle; the same object always gets the same
// handle. The caption lets other threads find the window by its title (FindWindowW). The
// registration ends by itself when the object is destroyed. Null for a null object.
HWND RegisterMessageWindow(QObject* window, const QString& caption = QString());

// Ends a registration early; later posts to the handle fail.
void UnregisterMessageWindow(HWND window);

// Changes the caption under which a registered window is found.
void SetMessageWindowCaption(HWND window, const QString& caption);

// The window object of a live handle, or null. Only meaningful in the receiver's thread, where
// the object cannot be destroyed while the caller uses it.
QObject* MessageWindowObject(HWND window);

// True while the handle belongs to a live window.
bool IsWindow(HWND window);

// The handle of a registered window with exactly this caption, or null. Safe from any thread.
HWND FindWindowW(const QString& caption);

// Queues a message for the window and returns at once. TRUE when the message was queued: the
// receiver then owns whatever lParam carries. FALSE when the handle is null or dead: the payload
// stays with the caller.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message for a registered window object the way PostMessageW does; false (nothing
// queued) when the object is not registered. PostWindowMessage goes through here first so that
// messages to one window keep their order whichever way they were posted.
bool PostToRegisteredWindow(QObject* window, UINT message, WPARAM wParam, LPARAM lParam);
