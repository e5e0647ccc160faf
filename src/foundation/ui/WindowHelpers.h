#pragma once
// Window helpers: window placement kept in the application profile, the folder picker, the
// window's resolution, toolbar button look-up and image-encoder look-up.
#include <QByteArray>
#include <QString>

class QToolBar;
class QWidget;

// Stores the window's placement as the 44-byte profile entry "WindowPlacement" of the section.
// False for a missing window or section.
bool SaveWindowPlacement(QWidget* window, const QString& section);

// Applies the placement stored under "WindowPlacement" of the section. With useStoredSize false
// the window moves to the stored position but keeps its current width and height. False (and the
// window left as it is) when no placement of 44 bytes is stored.
bool RestoreWindowPlacement(QWidget* window, const QString& section, bool useStoredSize);

// Lets the user pick a folder, starting in initialFolder when it exists. options adds
// QFileDialog::Option bits. True with the chosen folder in out; false (out unchanged) on cancel.
bool BrowseForFolder(const QString& initialFolder, QString& out, int options = 0);

// The larger of the window's horizontal and vertical logical dots per inch; 96 without a window.
int GetWindowDpi(QWidget* window);

// Index of the first action of the toolbar whose command identifier (the int held in
// QAction::data()) matches; -1 when there is none.
int FindToolBarButton(QToolBar* toolBar, int commandId);

// Looks for an image writer of the exact MIME type (case-sensitive). 1 with the writer's format
// name (for QImageWriter::setFormat) in format, else 0.
int GetEncoderClsid(const QString& mimeType, QByteArray& format);

// The image writer for a file by the first three characters after its last point: "png", "gif",
// "jpg", "tif" and "bmp" (any case); 0 for other extensions or when no writer is installed.
int GetEncoderClsidForFile(const QString& path, QByteArray& format);
