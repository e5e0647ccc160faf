#pragma once
// The project file reader and writer the shell uses until the full one is plugged in: it keeps
// the project's map coordinate system (the "projection" element's grid id) and leaves the other
// elements of the file empty.
#include "shell/mainframe/SurveyApp.h"

class CProjectFileBasic : public IProjectFile {
public:
    explicit CProjectFileBasic(CSurveyApp* app) : m_app(app) {}
    // 0 when the file is a project file; a file without projection leaves the map system unset.
    int Load(const QString& path) override;
    // 0 when written (atomically: a temporary file renamed over the old one).
    int Save(const QString& path) override;

    // Reads the grid id of the "projection" element (0 when there is none). 0 for a project
    // file, -1 for anything else (not XML, another root element).
    static int ParseGrid(const QByteArray& text, int& grid);

private:
    CSurveyApp* m_app;
};
