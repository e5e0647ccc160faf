/*
 * Saves pictures as PNG files and drives modal dialogs from a timer. RunDialog starts a 10 ms
 * poll, then calls open(); the poll fires inside the event loop open() runs, hands the dialog to
 * the action and closes what is left, so that open() can return.
 */
#include "support/GuiSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace bvtest {

void SaveScreen(const QImage& image, const QString& name)
{
    const QString folder = ScreensDir();
    // QImage::save creates no folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG"))
        << "the picture " << qPrintable(name) << " could not be saved";
}

QImage SaveScreen(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    SaveScreen(image, name);
    return image;
}

namespace {

// Closes the modal windows above the dialog, then the dialog itself.
void CloseModalsDownTo(QDialog* dialog)
{
    // Bounded, as a window that refuses to close stays the active one. With one message box above
    // the dialog, the second pass stops at the dialog.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top == dialog || !top->isVisible())
            break;
        if (auto* other = qobject_cast<QDialog*>(top))
            other->reject();
        else
            top->close();
    }
    if (dialog && dialog->isVisible())
        dialog->reject();
}

} // namespace

int RunDialog(const std::function<int()>& open, const std::function<void(QDialog*)>& action, unsigned limitMs)
{
    bool shown = false;
    bool timedOut = false;
    const std::uint64_t end = bvplatform::TickCount64() + limitMs;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped first, or an event loop nested in the action would run the action again.
            poll.stop();
            shown = true;
            // Turns null if the dialog is deleted during the action.
            QPointer<QDialog> driven(dialog);
            action(dialog);
            if (driven)
                CloseModalsDownTo(driven);
            return;
        }
        // Reached only while no visible dialog is active, so limitMs does not bound the action.
        if (bvplatform::TickCount64() > end) {
            poll.stop();
            timedOut = true;
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    poll.start();
    const int result = open();
    poll.stop();
    EXPECT_TRUE(shown) << (timedOut ? "no dialog showed within the limit" : "the dialog closed before it showed");
    return result;
}

} // namespace bvtest
