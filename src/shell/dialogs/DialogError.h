#pragma once
// The error dialog behind the application's error reports: code, error and extra texts, and an
// error or warning icon chosen by the flags (an error wins over a warning).
#include <QDialog>

class QLabel;

class CDialogError : public QDialog {
public:
    explicit CDialogError(QWidget* parent = nullptr);

    void SetFlags(int flags) { m_flags = flags; }
    void SetCode(const QString& text) { m_code = text; }
    void SetError(const QString& text) { m_error = text; }
    void SetExtra(const QString& text) { m_extra = text; }
    // Fills the controls from the members (called before the dialog shows).
    void OnInitDialog();

    QLabel* Icon() const { return m_icon; }
    bool ShowsErrorIcon() const { return m_iconKind == 1; }
    bool ShowsWarningIcon() const { return m_iconKind == 2; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    int m_flags = 2;
    int m_iconKind = 0;
    QString m_code = QStringLiteral("N/A");
    QString m_error = QStringLiteral("N/A");
    QString m_extra = QStringLiteral("N/A");
    QLabel* m_icon;
    QLabel* m_codeText;
    QLabel* m_errorText;
    QLabel* m_extraText;
};
