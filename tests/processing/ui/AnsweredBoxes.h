#pragma once
// Answers the message boxes the processing windows show while a test drives them, and keeps their
// texts in the order they came.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace processingtest {

// While it lives, every modal message box is answered with the given button (or its first button
// when it has not that one) and its text appended to `texts`.
class CAnsweredBoxes {
public:
    explicit CAnsweredBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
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
