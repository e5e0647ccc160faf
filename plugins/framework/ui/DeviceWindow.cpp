#include "framework/ui/DeviceWindow.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "foundation/ui/KeepOnScreen.h"

QWidget* HostMainWindow(HWND host)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!host || !qobject_cast<QApplication*>(application) || QThread::currentThread() != application->thread())
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(MessageWindowObject(host));
    return widget ? widget->window() : nullptr;
}

namespace {

QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The part of the available area of the owner's screen that its menu bar and tool bars leave.
QRect RoomBesideBars(const QWidget* owner)
{
    const QScreen* screen = owner->screen();
    if (!screen)
        return {};
    QRect room = screen->availableGeometry();
    const auto* main = qobject_cast<const QMainWindow*>(owner);
    if (!main)
        return room;
    if (const QWidget* menu = main->menuWidget(); menu && menu->isVisible())
        room.setTop(std::max(room.top(), GlobalRect(menu).bottom() + 1));
    for (const QToolBar* bar : main->findChildren<QToolBar*>()) {
        // The main window's own bars; those of its panes are inside the panes.
        if (!bar->isVisible() || bar->isFloating() || bar->parentWidget() != main)
            continue;
        const QRect r = GlobalRect(bar);
        switch (main->toolBarArea(bar)) {
        case Qt::TopToolBarArea: room.setTop(std::max(room.top(), r.bottom() + 1)); break;
        case Qt::BottomToolBarArea: room.setBottom(std::min(room.bottom(), r.top() - 1)); break;
        case Qt::LeftToolBarArea: room.setLeft(std::max(room.left(), r.right() + 1)); break;
        case Qt::RightToolBarArea: room.setRight(std::min(room.right(), r.left() - 1)); break;
        default: break;
        }
    }
    return room;
}

// Places the window and keeps placing it while the windows settle; gone with the window, or
// once the user has moved or resized it.
class CBelowHostBars : public QObject {
public:
    CBelowHostBars(QWidget* window, QWidget* owner, bool keepPlace)
        : QObject(window), m_window(window), m_owner(owner), m_height(window->height()),
          m_wanted(keepPlace ? std::optional<QPoint>(window->geometry().topLeft()) : std::nullopt)
    {
        m_placed << window->geometry();
        owner->installEventFilter(this);
        window->installEventFilter(this);
    }

    void Place()
    {
        if (!m_window || !m_owner)
            return;
        const QMargins frame = FrameMargins();
        const QRect room = Room(frame);
        if (room.isEmpty())
            return;
        const int width = m_window->width();
        const int minimum = std::max(m_window->minimumHeight(), m_window->minimumSizeHint().height());
        const int height = std::max(std::min(m_height, room.height() - frame.top() - frame.bottom()), minimum);
        const int frameWidth = width + frame.left() + frame.right();
        const int frameHeight = height + frame.top() + frame.bottom();
        // The frame's wanted top left: the stored place (the window's own top left, inside its frame),
        // else centred across the owner at the top of the room.
        const QPoint wanted = m_wanted ? *m_wanted - QPoint(frame.left(), frame.top())
                                       : QPoint(m_owner->frameGeometry().center().x() - frameWidth / 2, room.top());
        const int left = std::clamp(wanted.x(), room.left(), std::max(room.left(), room.right() + 1 - frameWidth));
        const int top = std::clamp(wanted.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frameHeight));
        const QRect placed(left + frame.left(), top + frame.top(), width, height);
        if (!m_placed.contains(placed))
            m_placed << placed;
        if (placed != m_window->geometry())
            m_window->setGeometry(placed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_owner && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
            Place();
        } else if (watched == m_window && type == QEvent::Show) {
            // The native window exists now: its exposure tells that the window manager framed it.
            if (QWindow* handle = m_window->windowHandle(); handle && !m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
        } else if (m_handle && watched == m_handle && type == QEvent::Expose && m_handle->isExposed()) {
            Place();
        } else if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize) && m_window->isVisible() &&
                   m_handle && m_handle->isExposed() && !m_placed.contains(m_window->geometry())) {
            // Moved or resized by the user: the window stays where it was put. Not before the window
            // is on the screen: until then the window system may shift it (a window placed at the
            // screen's edge before its frame is known moves by the frame), and nobody can drag it.
            deleteLater();
            m_owner = nullptr;
        }
        return false;
    }

private:
    // Where the window may go: a stored place stays on the screen it lies on most, inside that
    // screen's available area; only on the owner's screen does the room end at the owner's bars.
    // A window without a stored place, or one whose place lies on no screen, goes to the owner's.
    QRect Room(const QMargins& frame) const
    {
        if (m_wanted) {
            const QRect wanted(*m_wanted - QPoint(frame.left(), frame.top()),
                               QSize(m_window->width() + frame.left() + frame.right(), m_height + frame.top() + frame.bottom()));
            if (const QScreen* screen = ScreenOverlappedMost(wanted); screen && screen != m_owner->screen())
                return screen->availableGeometry();
        }
        return RoomBesideBars(m_owner);
    }

    // The window's frame once the window manager has framed it; before, the owner's frame.
    QMargins FrameMargins() const
    {
        if (m_handle && m_handle->isExposed())
            return m_handle->frameMargins();
        if (const QWindow* owner = m_owner->windowHandle(); owner && owner->isExposed())
            return owner->frameMargins();
        return {};
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
    QPointer<QWindow> m_handle;
    int m_height;              // the window's own height, which a low room lowers
    std::optional<QPoint> m_wanted;   // the window's stored place (its top left), when it has one
    QList<QRect> m_placed;     // every geometry asked for: the window manager may answer late
};

} // namespace

void ShowBelowHostBars(QWidget* window, QWidget* owner, bool keepPlace)
{
    if (!window)
        return;
    // A window stored maximised fills the screen as the window manager lays it out.
    if (owner && !(keepPlace && window->isMaximized())) {
        auto* placement = new CBelowHostBars(window, owner, keepPlace);
        placement->Place();
    }
    window->show();
}
