#pragma once
// Helpers of the shell tests: waiting on the event loop, answering modal message boxes, saving pictures.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "acquisition/RawDataFile.h"
#include "platform/Clock.h"

namespace shelltest {

// The shared test support's wait: the event loop runs until a condition holds.
using bvtest::PumpUntil;

// Runs the event loop until a marker queued behind everything already queued for this thread has
// come through, rounds times over: each round also delivers what the round before queued (a layout
// request that resizes a window, the repaint that follows). A grab or a geometry check made then
// sees the window settled. False when a marker did not come through within the limit.
inline bool DeliverQueued(int rounds = 2, unsigned limitMs = 10000)
{
    for (int round = 0; round < rounds; ++round) {
        auto through = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [through] { *through = true; }, Qt::QueuedConnection);
        if (!bvtest::PumpUntil([through] { return *through; }, limitMs))
            return false;
    }
    return true;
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
            ++m_sweeps;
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

    // Runs the event loop until a sweep that begins after this call has ended: a box open by now
    // has been answered and its text kept, so texts says what came. False after the limit.
    bool Sweep(unsigned limitMs = 10000)
    {
        const int before = m_sweeps;
        return bvtest::PumpUntil([this, before] { return m_sweeps > before; }, limitMs);
    }

private:
    int m_sweeps = 0;
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// The modal boxes a command opens, in turn: as each opens its text is kept (an input dialog's as
// "title|label|text") and the step for it runs (what a timer does while it is open); a few ticks
// later, once what the step posted has come through, its second part runs and the box is
// answered as the surveyor does: a message box with Yes (else OK), an input dialog with OK.
class CUnderTheBoxes {
public:
    struct Step {
        std::function<void(QWidget* box)> opened;
        std::function<void(QWidget* box)> answering;
    };
    explicit CUnderTheBoxes(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(20);
    }
    QStringList texts;

private:
    void Tick()
    {
        // A step that runs the event loop itself (waiting for what it posted) is not entered again.
        if (m_busy)
            return;
        m_busy = true;
        Answer();
        m_busy = false;
    }

    void Answer()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        if (box != m_box) {
            m_box = box;
            m_ticks = 0;
            if (auto* m = qobject_cast<QMessageBox*>(box))
                texts << m->text();
            else if (auto* d = qobject_cast<QInputDialog*>(box))
                texts << d->windowTitle() + QLatin1Char('|') + d->labelText() + QLatin1Char('|') + d->textValue();
            m_step = m_next < m_steps.size() ? &m_steps[m_next++] : nullptr;
            if (m_step && m_step->opened)
                m_step->opened(box);
            return;
        }
        if (++m_ticks < 4)
            return;
        if (m_step && m_step->answering)
            m_step->answering(box);
        m_step = nullptr;
        if (auto* m = qobject_cast<QMessageBox*>(box)) {
            QAbstractButton* button = m->button(QMessageBox::Yes) ? m->button(QMessageBox::Yes) : m->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                m->reject();
        } else if (auto* d = qobject_cast<QDialog*>(box)) {
            d->accept();
        }
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    Step* m_step = nullptr;
    QPointer<QWidget> m_box;
    int m_ticks = 0;
    bool m_busy = false;
    QTimer m_timer;
};

// build/screens/<name>.png for a person to look at.
using bvtest::SaveScreen;

// How many records of the type a raw data file holds (the recording's file while it records).
inline int RecordsOfType(const CRawDataFile* file, WORD type)
{
    int n = 0;
    for (const CRawData* r : file->records)
        n += r->type == type ? 1 : 0;
    return n;
}

inline QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace shelltest
