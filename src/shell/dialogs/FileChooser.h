#pragma once
// The open and save file dialogs of the shell's commands. A filter is written as the program's
// filter strings are ("Text (*.txt)|*.txt|All (*.*)|*.*||"). A replacement chooser can be
// installed (the tests answer the dialogs with it).
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct SFileRequest {
    bool save = false;
    bool multiple = false;         // open: more than one file
    QString title;
    QString defaultExtension;      // without the dot
    QString fileName;              // proposed file name
    QString folder;                // initial folder
    QString filter;                // "Name (*.x)|*.x|...||"
    int filterIndex = 0;           // in: the filter shown first (0 and 1 both the first); out: the chosen one, from 1
};

using FileChooserFunction = std::function<QStringList(SFileRequest& request)>;

// The installed replacement (empty: the real dialogs).
FileChooserFunction& FileChooserOverride();

// The chosen paths (empty when cancelled); a save without an extension gets the default one.
QStringList ChooseFiles(QWidget* parent, SFileRequest& request);

// "A (*.a)|*.a|B (*.b)|*.b||" as the dialog's list of name filters.
QStringList FilterNames(const QString& filter);
