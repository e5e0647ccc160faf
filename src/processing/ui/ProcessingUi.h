#pragma once
// Small pieces the processing windows share: the link to their manual page, the messages to the
// main window, the OK and Cancel buttons with pictures, and what the matrix generating windows
// have in common (status and progress of a run, boundaries, the question before a large matrix).
#include <QDialog>
#include <QString>
#include <map>

class CFileDxfLayer;
class CLayer;
class CSurveyApp;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;
class QWidget;

// A link label to <program root>/Help/<page>.html.
QLabel* NewProcessingHelpLink(const QString& text, const QString& page, QWidget* parent);
// Hands a WM_USER code (redraw, refresh project) to the main window, or without one to the slots
// that stand in for it.
void NotifyMainWindow(CSurveyApp* app, unsigned code);

// The OK (default) and Cancel buttons with their pictures, added to the row; they accept and
// reject the dialog.
void AddImageOkCancel(QHBoxLayout* row, QDialog* dialog);

// The OK and Cancel buttons of the platform (object names IDOK and IDCANCEL) in a row added to the
// layout; they accept and reject the dialog.
void AddOkCancelBox(QBoxLayout* layout, QDialog* dialog);

// The status line and the progress bar (0 to 100) of a run, added to the layout.
void AddRunProgress(QBoxLayout* layout, QLabel*& status, QProgressBar*& progress);
// Lets the user choose project boundaries for the read-only field; `none` is its text while none
// are chosen.
void ChooseBoundaries(QLineEdit* boundaries, const char* none, QWidget* parent);
// Asks before a matrix of too many cells is generated; true when the user goes on.
bool ConfirmLargeMatrix(QWidget* parent);

// Reads the drawing at `path` into *drawing and lists its layers: each one's table entry in
// `layers` and a row in the tree, unchecked, with the file icon. Opening, failure and the number
// of layers go to the log under "[tag]"; false when the file cannot be read.
bool ListDrawingLayers(const QString& path, CLayer* drawing, std::map<QString, CFileDxfLayer>& layers,
                       QTreeWidget* tree, const QString& tag);

// A window that runs a job on a worker: while it runs, closing the window or Escape cancels the
// run and the window stays open; otherwise they close it as usual.
class CProcessingRunDialog : public QDialog {
public:
    using QDialog::QDialog;

    virtual bool IsRunning() const = 0;
    // Stops a running run (the window stays open); closes the window otherwise.
    virtual void OnCancel() = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
