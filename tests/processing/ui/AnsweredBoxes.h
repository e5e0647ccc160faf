#pragma once
// Answers the message boxes the processing windows show while a test drives them, and keeps their
// texts in the order they came.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "support/GuiSupport.h"

namespace processingtest {

// While it lives, every modal message box is answered with the given button (or its first button
// when it has not that one) and its text appended to `texts`.
class CAnsweredBoxes {
public:
    // With a screen name, the first box is also saved as a picture under that name.
    explicit CAnsweredBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok, const QString& screenName = QString())
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer, screenName] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (texts.isEmpty() && !screenName.isEmpty())
                    bvtest::SaveScreen(box, screenName);
                texts.append(box->text());
                QAbstractButton* button = box->button(answer);
                (button ? button : box->buttons().value(0))->click();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace processingtest
