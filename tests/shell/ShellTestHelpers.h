#pragma once
// Helpers of the shell tests: pumping events, answering modal message boxes, saving pictures.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "support/TestSupport.h"
#include "platform/Clock.h"

namespace shelltest {

inline void Pump(unsigned ms)
{
    const std::uint64_t end = bvplatform::TickCount64() + ms;
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        bvplatform::SleepMilliseconds(1);
    } while (bvplatform::TickCount64() < end);
}

// The visible message boxes, newest last.
inline QList<QMessageBox*> MessageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

// Answers every modal message box that opens while it lives with the button, keeping the texts.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            for (QMessageBox* box : MessageBoxes()) {
                texts << box->text();
                if (QAbstractButton* b = box->button(m_answer))
                    b->click();
                else
                    box->reject();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// build/screens/<name>.png for a person to look at.
inline void SaveScreen(const QImage& image, const QString& name)
{
    const QString folder = bvtest::StageDir() + QStringLiteral("/../screens");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace shelltest
