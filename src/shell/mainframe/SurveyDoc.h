#pragma once
// The document of the open project. It holds no survey data: the project's contents live in the
// application object's collections. The document gives the project its path and modified flag
// and drives creating, opening and saving a project (new, open, save, auto-save).
//
// The project file itself is read and written by the project file class over the project objects
// the program registers; without them a project can be neither opened nor saved.
#include <QString>

class CSurveyApp;
class QWidget;

class CSurveyDoc {
public:
    explicit CSurveyDoc(CSurveyApp* app);
    virtual ~CSurveyDoc();

    QString GetPathName() const;
    // Sets the path (adding it to the recent-file list when asked) and the title.
    void SetPathName(const QString& path, bool addToRecent = true);
    QString GetTitle() const { return m_title; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // Empties the project's collections and resets the map coordinate system.
    virtual void DeleteContents();
    // A new project: asks for it with the "Create new project" dialog. True in both outcomes; a
    // cancelled dialog leaves an empty untitled project. False, and nothing changed, while a
    // recording runs (it may have started while a box before this was open).
    virtual bool OnNewDocument();
    // Opens the project file. False when it cannot be read, when the user declines to choose a
    // coordinate system for a project without one, or when the project folder is unknown; false,
    // and nothing changed, while a recording runs into the open project.
    virtual bool OnOpenDocument(const QString& path);
    // Saves the project file, the modified soundings and raw data files. False (and the document
    // stays modified) when any of them could not be written.
    virtual bool OnSaveDocument(const QString& path);
    // True when the document may be closed: untitled projects without asking, else after the
    // user's answer to saving the changes.
    virtual bool SaveModified();

    // The framework's commands: new, open (the current project is closed first) and save to the
    // current path.
    bool NewDocument();
    bool OpenDocument(const QString& path);
    bool DoFileSave();

    // The parent window for the dialogs (the main frame when it exists).
    QWidget* DialogParent() const;

private:
    // A recording writes into the open project's collections: while one runs the project is not
    // replaced. True (told, with what is refused) when one runs.
    bool RecordingRefuses(const QString& refused) const;
    void Send(unsigned code, const char* text = nullptr) const;

    CSurveyApp* m_app;
    QString m_title;
    bool m_modified = false;
};
