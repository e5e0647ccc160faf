// Window handles and posted messages: order, ownership on failure and handles that die with
// their window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Messages.h"

namespace {

class CReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != CWindowMessage::EventType())
            return QObject::event(e);
        auto* m = static_cast<CWindowMessage*>(e);
        codes.push_back(m->wParam);
        params.push_back(m->lParam);
        messages.push_back(m->message);
        return true;
    }
    std::vector<WPARAM> codes;
    std::vector<LPARAM> params;
    std::vector<UINT> messages;
};

TEST(WindowHandles, RegistrationAndLookUp)
{
    EXPECT_EQ(RegisterMessageWindow(nullptr), nullptr);
    EXPECT_FALSE(PostMessageW(nullptr, WM_USER, 1, 0));

    auto window = std::make_unique<CReceiver>();
    const HWND handle = RegisterMessageWindow(window.get(), QStringLiteral("Route Planner"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(RegisterMessageWindow(window.get(), QStringLiteral("Route Planner")), handle);
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_EQ(MessageWindowObject(handle), window.get());
    EXPECT_EQ(FindWindowW(QStringLiteral("Route Planner")), handle);
    EXPECT_EQ(FindWindowW(QStringLiteral("route planner")), nullptr);
    EXPECT_EQ(FindWindowW(QString()), nullptr);

    SetMessageWindowCaption(handle, QStringLiteral("Communications Monitor"));
    EXPECT_EQ(FindWindowW(QStringLiteral("Route Planner")), nullptr);
    EXPECT_EQ(FindWindowW(QStringLiteral("Communications Monitor")), handle);

    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(FindWindowW(QStringLiteral("Communications Monitor")), nullptr);
    EXPECT_FALSE(PostMessageW(handle, WM_USER, 1, 0));

    // A new window never gets a dead window's handle.
    CReceiver next;
    const HWND other = RegisterMessageWindow(&next);
    EXPECT_NE(other, handle);
    UnregisterMessageWindow(other);
    EXPECT_FALSE(PostMessageW(other, WM_USER, 1, 0));
}

TEST(WindowHandles, PostsFromThreadsArriveInOrder)
{
    CReceiver window;
    const HWND handle = RegisterMessageWindow(&window);
    constexpr int kCount = 2000;
    std::thread sender([handle] {
        for (int i = 0; i < kCount; ++i)
            PostMessageW(handle, WM_USER, 1074, i);
    });
    sender.join();
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.params.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(window.params[static_cast<size_t>(i)], i);
        EXPECT_EQ(window.codes[static_cast<size_t>(i)], 1074u);
        EXPECT_EQ(window.messages[static_cast<size_t>(i)], WM_USER);
    }
}

// Posts through the handle and to the object itself share one order, also when a handler runs a
// nested event loop in the middle of a burst and when the window was registered again.
TEST(WindowHandles, OneOrderAcrossPostingWaysAndNestedLoops)
{
    class CNestingReceiver : public CReceiver {
    public:
        bool event(QEvent* e) override
        {
            const bool handled = CReceiver::event(e);
            if (e->type() == CWindowMessage::EventType() && !params.empty() && params.back() % 5 == 3)
                QCoreApplication::processEvents();   // as a modal dialog would
            return handled;
        }
    } window;
    HWND handle = RegisterMessageWindow(&window);
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        if (i == kCount / 2) {
            UnregisterMessageWindow(handle);
            handle = RegisterMessageWindow(&window);
        }
        if (i % 2)
            ASSERT_TRUE(PostWindowMessage(&window, WM_USER, 1074, i));
        else
            ASSERT_TRUE(PostMessageW(handle, WM_USER, 1074, i));
    }
    QCoreApplication::sendPostedEvents(&window);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.params.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(window.params[static_cast<size_t>(i)], i);
}

// A window destroyed while another thread keeps posting: every post either reaches the window
// while it lives or fails once it is gone; nothing is queued for a destroyed object.
TEST(WindowHandles, WindowDestroyedWhileThreadPosts)
{
    auto* window = new CReceiver;
    const HWND handle = RegisterMessageWindow(window);
    std::atomic<bool> go{true};
    std::atomic<int> failed{0};
    std::atomic<int> sent{0};
    std::atomic<int> sentAfterFailure{0};   // a dead handle that comes back to life
    std::thread sender([&] {
        while (go.load()) {
            if (PostMessageW(handle, WM_USER, 1074, 0)) {
                ++sent;
                if (failed.load() > 0)
                    ++sentAfterFailure;
            } else {
                ++failed;
            }
            if (failed.load() > 100)
                break;
        }
    });
    // Bounded waits: a handle that outlives its window fails the test instead of hanging it.
    auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    };
    const bool postsArrived = waitFor([&] { return sent.load() >= 500; });
    delete window;   // queued messages go with it
    const bool postsFailed = waitFor([&] { return failed.load() > 0; });
    go = false;
    sender.join();
    EXPECT_TRUE(postsArrived) << "posts to a live window failed";
    EXPECT_TRUE(postsFailed) << "posts to the destroyed window still succeed";
    EXPECT_EQ(sentAfterFailure.load(), 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessageW(handle, WM_USER, 1074, 0));
    // Nothing is left queued for the freed object (a delivery now would touch freed memory).
    QCoreApplication::sendPostedEvents();
}

} // namespace
