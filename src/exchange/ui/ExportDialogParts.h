#pragma once
// Pieces the raw data and echogram export windows share: the read-only rows with their buttons,
// the message boxes, the log entries and the hook that shows the output folder afterwards.
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "project/Lifetime.h"

class CRawDataFile;
class CRawDataFiles;
class QDialog;
class QDialogButtonBox;

namespace exportparts {

// Shows a folder after a successful export: the desktop's file browser unless replaced (tests).
extern std::function<void(const QString& folder)> openFolder;

// A read-only line edit with a button beside it, on a row of the grid.
QLineEdit* AddRow(QGridLayout* grid, int row, const QString& label, const char* editName, QPushButton*& button,
                  const char* buttonName, const QString& buttonText);

// OK and Cancel named IDOK and IDCANCEL, wired to accept and reject.
QDialogButtonBox* AddOkCancel(QDialog* dialog);

// A message box with the caption; Yes or No for a question, OK otherwise. The button pressed.
QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text, bool question);

// A warning box with the caption and OK.
void Warn(QWidget* parent, const QString& caption, const QString& text);

// Tells the end of a run in which every file was exported, in the "Processing" log (its entries
// tagged as "[SegY-Export]") and a box: plain success, or, where notes name outputs that were
// written only in part, the kind of file written ("Seg-Y file(s)") and each output's name with
// what cut it short.
void TellExported(QWidget* parent, const QString& caption, const QString& tag, const QString& kind,
                  const QStringList& notes);

// A "Processing" log entry.
void Log(int level, const QString& text);

// True when the selection names no file: empty or a placeholder text ("<...>").
bool NothingSelected(const QString& selection);

// The files of the collection named in "NAME;NAME;", in the order of the names.
std::vector<CRawDataFile*> Matching(const CRawDataFiles* files, const QString& selection);

// The files, each held by its lifetime across the questions that come before they are written: a
// recording among them may stop without records while a question is open, and leave the project.
std::vector<CLifetimeWatch<CRawDataFile>> Held(const std::vector<CRawDataFile*>& files);

// The log entry (tagged) of a chosen file that left the project before it was written.
QString LeftTheProject(const char* tag, const QString& name);

// The folder with a final "/".
QString WithSlash(const QString& folder);

// The text of a run in which some files failed: how many, and which.
QString FailureText(const QStringList& failed, int total);

// True when the user lets existing outputs be replaced: no output exists, Replace is on, or the
// user answers Yes.
bool ConfirmOverwrite(QWidget* parent, const QString& caption, const QStringList& paths, bool replace);

} // namespace exportparts
