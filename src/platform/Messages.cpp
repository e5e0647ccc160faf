#include "platform/Messages.h"

#include <QCoreApplication>
#include <QObject>
#include <mutex>
#include <unordered_map>

namespace {

struct Registration {
    QObject* window = nullptr;
    QString caption;
    QMetaObject::Connection watch;
};

// The registry is shared by every module of the process. Posts hold its lock while they queue
// the event, and the destruction of a window takes the same lock to end its registration, so a
// post either reaches a window that is still alive or finds the handle dead.
struct Registry {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Registration> byHandle;
    std::unordered_map<const QObject*, std::uintptr_t> byWindow;
    std::uintptr_t next = 0;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;   // outlives every window, never destroyed
    return *registry;
}

std::uintptr_t Id(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
HWND Handle(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }

void Forget(std::uintptr_t id)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.byHandle.find(id);
    if (it == r.byHandle.end())
        return;
    r.byWindow.erase(it->second.window);
    r.byHandle.erase(it);
}

} // namespace

HWND RegisterMessageWindow(QObject* window, const QString& caption)
{
    if (!window)
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto known = r.byWindow.find(window);
    if (known != r.byWindow.end()) {
        r.byHandle[known->second].caption = caption;
        return Handle(known->second);
    }
    const std::uintptr_t id = ++r.next;
    Registration& entry = r.byHandle[id];
    entry.window = window;
    entry.caption = caption;
    // Direct connection: runs in the destroying thread, before the object's memory goes away.
    entry.watch = QObject::connect(window, &QObject::destroyed, [id]() { Forget(id); });
    r.byWindow[window] = id;
    return Handle(id);
}

void UnregisterMessageWindow(HWND window)
{
    QMetaObject::Connection watch;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        const auto it = r.byHandle.find(Id(window));
        if (it == r.byHandle.end())
            return;
        watch = it->second.watch;
        r.byWindow.erase(it->second.window);
        r.byHandle.erase(it);
    }
    QObject::disconnect(watch);
}

void SetMessageWindowCaption(HWND window, const QString& caption)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.byHandle.find(Id(window));
    if (it != r.byHandle.end())
        it->second.caption = caption;
}

QObject* MessageWindowObject(HWND window)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.byHandle.find(Id(window));
    return it == r.byHandle.end() ? nullptr : it->second.window;
}

bool IsWindow(HWND window)
{
    return MessageWindowObject(window) != nullptr;
}

HWND FindWindowW(const QString& caption)
{
    if (caption.isEmpty())
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& [id, entry] : r.byHandle) {
        if (entry.caption == caption)
            return Handle(id);
    }
    return nullptr;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return FALSE;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.byHandle.find(Id(window));
    if (it == r.byHandle.end())
        return FALSE;
    QCoreApplication::postEvent(it->second.window, new CWindowMessage(message, wParam, lParam));
    return TRUE;
}
