#pragma once
// "Bathovista Project Reprojection": converts the open project to another map projection (see
// CProjectReprojection). Convert closes the dialog only when the conversion succeeded.
#include <QDialog>
#include <functional>

#include "geodesy/CoordSys.h"
#include "shell/dialogs/ProjectReprojection.h"

class CSurveyApp;
class QCheckBox;
class QLineEdit;

class CDialogConvertProject : public QDialog {
public:
    // Lets the user choose a reference system in place; true when one was chosen.
    using Selector = std::function<bool(QWidget* parent, CCoordSys& record)>;

    CDialogConvertProject(CSurveyApp* app, Selector selector, QWidget* parent = nullptr);

    const CCoordSys& GetNewCoordSys() const { return m_new; }
    // The conversion with automatic saving switched off while it runs: 0 on success.
    int Convert();
    // For the checks of the rollback: handed to the conversion.
    std::function<bool(const QString& step)> failAt;

private:
    void OnSelect();

    CSurveyApp* m_app;
    Selector m_selector;
    CCoordSys m_old;
    CCoordSys m_new;
    QLineEdit* m_oldText = nullptr;   // 1077
    QLineEdit* m_newText = nullptr;   // 1078
    QCheckBox* m_original = nullptr;  // 1649
    QCheckBox* m_modified = nullptr;  // 1650
    QCheckBox* m_backups = nullptr;   // 1651
    QCheckBox* m_soundings = nullptr; // 1193
    QCheckBox* m_sections = nullptr;  // 1372
    QCheckBox* m_boundaries = nullptr; // 1652
};
