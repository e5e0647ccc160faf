#pragma once
// "Create new project": name, location, description, surveyor and map projection of a new survey
// project. Create checks the entries in a fixed order, makes the project folder with its thirteen
// sub-folders and writes the first project file; a failing step shows why and removes what this
// attempt made, and the dialog stays open.
//
// Works on the application's objects registered for the project file (geodesy service and
// project options).
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class CDialogNewProject : public QDialog {
public:
    explicit CDialogNewProject(QWidget* parent = nullptr);
    ~CDialogNewProject() override;

    // The project file made by a successful creation.
    QString GetProjectPath() const { return m_projectPath; }

    // The steps behind the buttons (public for the tests).
    void OnBrowse();
    void OnSelect();
    // True when the project was created.
    bool Create();

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* LocationEdit() const { return m_location; }
    QLineEdit* ProjectionEdit() const { return m_projection; }
    QLineEdit* DescriptionEdit() const { return m_description; }
    QLineEdit* SurveyorEdit() const { return m_surveyor; }

private:
    bool Fail(const QString& text);

    QString m_folderPath;
    QString m_projectPath;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_location = nullptr;
    QLineEdit* m_projection = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_surveyor = nullptr;
};
