#pragma once
// "Select Map Format": asked when the extension of a map file does not tell its format; lists
// the formats the extension may stand for (all of them when none) and hands back the chosen
// format code and layer kind.
#include <QDialog>
#include <QString>

class QListWidget;

class CDialogSelectFormat : public QDialog {
public:
    explicit CDialogSelectFormat(QWidget* parent = nullptr);

    // The file about to be opened; set before the dialog is shown.
    void SetFilePath(const QString& path);
    int GetFormat() const { return m_format; }
    int GetKind() const { return m_kind; }
    QListWidget* FormatList() const { return m_list; }

    // True with the kind and format when the file's extension names exactly one format.
    static bool DetectFormat(const QString& path, int& kind, int& format);

    void accept() override;

private:
    void FillList();

    QString m_path;
    QListWidget* m_list;
    int m_format = 0;
    int m_kind = 0;
};
