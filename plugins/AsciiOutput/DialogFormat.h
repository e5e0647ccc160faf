#pragma once
// "Define ASCII Output Format": the format of the output lines, built by typing and with buttons
// that append a placeholder, "<TAB>", "<LF>" or "<CR>" at its end.
#include <QDialog>
#include <QIcon>
#include <QString>

class QLineEdit;
class QPushButton;

// The pictures of the ASCII output's buttons.
enum class AsciiPicture { Ok, Cancel, Format, Add };
QIcon AsciiButtonPicture(AsciiPicture picture);

class CDialogFormat : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD_FORMAT = 1005,
        IDC_ADD_PLACEHOLDER = 1002,
        IDC_ADD_TAB = 1003,
        IDC_ADD_LF = 1004,
        IDC_ADD_CR = 1005,
        IDC_FORMAT = 1006,
    };
    // The format shown at the start; format holds the edited one once accepted.
    explicit CDialogFormat(const QString& format, QWidget* parent = nullptr);

    QString format;
    QLineEdit* edit = nullptr;

protected:
    void accept() override;

private:
    void Append(const QString& text);
    void OnAddPlaceholder();
};
