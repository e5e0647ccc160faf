#pragma once
// "Proxy Server Configuration": address, account and password of a proxy server. The password is
// a password field; the settings store keeps it out of config.xml (credentials file).
#include <QDialog>

class CConfiguration;
class QCheckBox;
class QLabel;
class QLineEdit;

class CDialogProxy : public QDialog {
public:
    explicit CDialogProxy(CConfiguration* config, QWidget* parent = nullptr);
    void accept() override;

private:
    void EnableRule();

    CConfiguration* m_config;
    QCheckBox* m_use = nullptr;        // 1585
    QCheckBox* m_auth = nullptr;       // 1586
    QLineEdit* m_server = nullptr;     // 1077
    QLineEdit* m_account = nullptr;    // 1078
    QLineEdit* m_password = nullptr;   // 1584
    QLabel* m_serverLabel = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
};
