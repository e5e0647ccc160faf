#pragma once
// "Select Device": the plug-ins of the plug-in folder that no configured device uses yet. Its own
// scan of the folder lives as long as the dialog. The result is the chosen plug-in's name.
#include <QDialog>
#include <memory>

class CPluginManager;
class CSurveyApp;
class QTreeWidget;

class CDialogDevices : public QDialog {
public:
    explicit CDialogDevices(CSurveyApp* app, QWidget* parent = nullptr);
    ~CDialogDevices() override;

    const QString& ChosenName() const { return m_chosen; }
    CPluginManager* Manager() const { return m_manager.get(); }
    QTreeWidget* List() const { return m_list; }

    void accept() override;

private:
    CSurveyApp* m_app;
    std::unique_ptr<CPluginManager> m_manager;
    QTreeWidget* m_list = nullptr;
    QString m_chosen;
};
