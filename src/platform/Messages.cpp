#include "platform/Messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Messages waiting for one registered window. Posting appends under the queue's own lock and
// posts one Qt event only when none is on its way, so a burst of posts from a device thread costs
// one event, one wake-up of the receiving thread and no allocation per message; the receiver
// takes the whole batch in one swap and delivers the messages one by one, in posting order.
struct PendingMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct MessageQueue {
    std::mutex lock;
    std::vector<PendingMessage> incoming;
    bool eventPosted = false;
    // Receiver's thread only: the batch being delivered and the next message of it. A handler
    // that runs a nested event loop goes on with the same batch, so the order holds.
    std::vector<PendingMessage> draining;
    std::size_t next = 0;
};

// The event that tells the receiver a batch is waiting: a window message of code 0 whose wParam
// is this tag and whose lParam names the queue. It never reaches the window itself.
constexpr WPARAM kBatchTag = 0x42A7C0DEu;

void DeliverBatch(const std::shared_ptr<MessageQueue>& queue, QObject* target)
{
    QPointer<QObject> window(target);
    if (queue->next >= queue->draining.size()) {
        queue->draining.clear();
        queue->next = 0;
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->draining.swap(queue->incoming);
        queue->eventPosted = false;
    }
    while (window && queue->next < queue->draining.size()) {
        const PendingMessage m = queue->draining[queue->next++];
        CWindowMessage event(m.message, m.wParam, m.lParam);
        QCoreApplication::sendEvent(window.data(), &event);
    }
}

// Installed on the window (a child object living in its thread): turns a batch event into the
// messages it stands for.
class CMessagePump : public QObject {
public:
    CMessagePump(QObject* window, std::shared_ptr<MessageQueue> queue)
        : QObject(window), m_queue(std::move(queue))
    {
        setObjectName(QStringLiteral("bv_message_pump"));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return false;
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message != 0 || m->wParam != kBatchTag || m->lParam != reinterpret_cast<LPARAM>(m_queue.get()))
            return false;
        const std::shared_ptr<MessageQueue> queue = m_queue;   // this pump may go with the window
        DeliverBatch(queue, watched);
        return true;
    }

    const std::shared_ptr<MessageQueue>& Queue() const { return m_queue; }

    // The window's pump; a window registered again keeps its pump and queue, so messages posted
    // before and after stay in one order.
    static CMessagePump* Of(QObject* window)
    {
        for (QObject* child : window->children())
            if (auto* pump = dynamic_cast<CMessagePump*>(child))
                return pump;
        return new CMessagePump(window, std::make_shared<MessageQueue>());
    }

private:
    std::shared_ptr<MessageQueue> m_queue;
};

struct Registration {
    QObject* window = nullptr;
    QString caption;
    QMetaObject::Connection watch;
    std::shared_ptr<MessageQueue> queue;   // null: messages go straight to the Qt queue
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

// Under the registry's lock, so the window cannot go away meanwhile.
void QueueMessage(Registration& entry, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageQueue* queue = entry.queue.get();
    if (!queue) {
        QCoreApplication::postEvent(entry.window, new CWindowMessage(message, wParam, lParam));
        return;
    }
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->incoming.push_back({message, wParam, lParam});
        post = !queue->eventPosted;
        queue->eventPosted = true;
    }
    if (post)
        QCoreApplication::postEvent(entry.window, new CWindowMessage(0, kBatchTag, reinterpret_cast<LPARAM>(queue)));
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
    // The pump must live in the window's thread; a window registered from another thread gets
    // its messages one event each.
    if (window->thread() == QThread::currentThread())
        entry.queue = CMessagePump::Of(window)->Queue();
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
    QueueMessage(it->second, message, wParam, lParam);
    return TRUE;
}

bool PostToRegisteredWindow(QObject* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto known = r.byWindow.find(window);
    if (known == r.byWindow.end())
        return false;
    const auto it = r.byHandle.find(known->second);
    if (it == r.byHandle.end())
        return false;
    QueueMessage(it->second, message, wParam, lParam);
    return true;
}
