#include "framework/ui/DeviceWindow.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

QWidget* HostMainWindow(HWND host)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!host || !qobject_cast<QApplication*>(application) || QThread::currentThread() != application->thread())
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(MessageWindowObject(host));
    return widget ? widget->window() : nullptr;
}
