// Every benchmark program starts with the staged program root and a data folder of its own, so a
// run from any folder, on a machine where the program never ran, finds the factory data (the
// geodesy database, presentation tables, plug-ins) and leaves the user's own data folder alone.
// A benchmark that needs another root or data folder sets it itself; the later setting holds.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/PlatformPaths.h"

namespace {

struct CStagedProgram {
    std::string dataFolder;

    CStagedProgram()
    {
        bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
        if (std::getenv("BATHOVISTA_DATA"))
            return;
        std::string pattern = QDir::tempPath().toStdString() + "/bv-bench-data.XXXXXX";
        if (mkdtemp(pattern.data())) {
            dataFolder = pattern;
            setenv("BATHOVISTA_DATA", dataFolder.c_str(), 1);
        }
    }
    ~CStagedProgram()
    {
        if (!dataFolder.empty())
            QDir(QString::fromStdString(dataFolder)).removeRecursively();
    }
};

const CStagedProgram g_stagedProgram;

} // namespace
