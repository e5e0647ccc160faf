#pragma once
// "Project Properties": the open project's name, folder, reference system and units, with its
// description and surveyor editable. OK stores those two into the project options.
#include <QDialog>

class QLineEdit;
class QTextEdit;

class CDialogProject : public QDialog {
public:
    explicit CDialogProject(QWidget* parent = nullptr);
    ~CDialogProject() override;

    void OnOK();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_location = nullptr;
    QTextEdit* m_description = nullptr;
    QLineEdit* m_surveyor = nullptr;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_projection = nullptr;
    QLineEdit* m_horizontal = nullptr;
    QLineEdit* m_vertical = nullptr;
};
