#pragma once
// The connection test run before a database is accepted: a busy indicator and "Testing database
// connection, please wait...", then one connection attempt a second later. Ends with OK when the
// connection opened, else shows the wrapper's message and ends with Cancel.
#include <QDialog>
#include <QString>
#include <functional>

class CDialogDatabase : public QDialog {
public:
    CDialogDatabase(const QString& connection, std::function<void(const QString&)> showMessage,
                    QWidget* parent = nullptr);

private:
    void OnTimer();

    QString m_connection;
    std::function<void(const QString&)> m_showMessage;
};
