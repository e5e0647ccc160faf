/*
 * Shows a busy indicator, tries one connection a second later and turns the outcome into the
 * dialog's result, handing the wrapper's message to the caller's function on failure.
 */
#include "PositionDesk/DialogDatabase.h"
#include "PositionDesk/MFCAdo.h"
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

CDialogDatabase::CDialogDatabase(const QString& connection, std::function<void(const QString&)> showMessage,
                                 QWidget* parent)
    : QDialog(parent), m_connection(connection), m_showMessage(std::move(showMessage))
{
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("1135"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
    layout->addWidget(new QLabel(QStringLiteral("Testing database connection, please wait..."), this));
    // With this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(1000, this, [this] { OnTimer(); });
}

void CDialogDatabase::OnTimer()
{
    bool opened = false;
    {
        CMFCAdo ado;
        opened = ado.Initialize() == 0 && ado.Connect(m_connection) == 0;
        // The message is fetched before Disconnect and Shutdown, so it belongs to the failed
        // attempt.
        if (!opened && m_showMessage)
            m_showMessage(ado.GetMessage());
        ado.Disconnect();
        ado.Shutdown();
    }
    if (opened)
        accept();
    else
        reject();
}
