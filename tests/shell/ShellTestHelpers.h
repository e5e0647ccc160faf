#pragma once
// Helpers of the shell tests: waiting on the event loop, answering modal message boxes, saving pictures.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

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
