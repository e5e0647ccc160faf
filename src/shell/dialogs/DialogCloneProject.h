#pragma once
// "Clone Project": a new project folder beside the user's projects filled with a chosen part of the
// open project. Map, matrix, raw data and sounding files are copied into the new folder; the chosen
// sections, boundaries, waypoints, comments, routes, colour sets and map layers are written with the
// survey options into a new project file. The open project is not changed.
#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>

class CProjectCollection;
class CSurveyApp;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CDialogCloneProject : public QDialog {
public:
    // The ten categories of the tree, in their order.
    enum ECategory { Maps, Matrices, RawData, Soundings, Waypoints, Comments, Boundaries, Sections, Routes, Colorsets };

    explicit CDialogCloneProject(CSurveyApp* app, QWidget* parent = nullptr);
    ~CDialogCloneProject() override;

    // The folder chooser of Browse (a replacement may be installed): the chosen folder, empty when
    // cancelled.
    static std::function<QString(QWidget* parent, const QString& start)>& FolderChooser();

    // "%1 (%2)" with the lowest number from 1 whose folder is not in 'folder' (at most 99).
    static QString DefaultName(const QString& base, const QString& folder);

    void SelectAll();
    void SelectNone();
    void SelectVisible();
    // OK: true when the project was cloned (the dialog then closes).
    bool CloneProject();

    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* Category(ECategory c) const;
    // The new project file of the last successful clone.
    QString ClonedProjectPath() const { return m_clonedPath; }
    // Files that could not be copied by the last clone, a map's side files among them.
    int FailedCopies() const { return m_failedCopies; }

private:
    void FillTree();
    void SetChildren(QTreeWidgetItem* category, bool checked);
    void OnContextMenu(const QPoint& at);
    bool CopyFileInto(const QString& source, const QString& folder, const char* what, QString& target, bool map = false);

    CSurveyApp* m_app;
    QLineEdit* m_name = nullptr;     // 1024
    QLineEdit* m_folder = nullptr;   // 1078
    QTreeWidget* m_tree = nullptr;   // 1363
    std::unique_ptr<CProjectCollection> m_collection;
    QString m_clonedPath;
    int m_failedCopies = 0;
    QSet<QString> m_copied;   // the files this clone has copied (or, of a map's side files, tried)
};
