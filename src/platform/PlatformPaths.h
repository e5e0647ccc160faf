#pragma once
// Where the program keeps its shared data and where it is installed.
#include <QString>

namespace bvplatform {

// The product's common data folder, without a final separator:
// $BATHOVISTA_DATA when set, else $XDG_DATA_HOME/Tervaloquine/Bathovista
// (default ~/.local/share/Tervaloquine/Bathovista).
QString CommonDataFolder();

// The user's documents folder ($XDG_DOCUMENTS_DIR or ~/Documents), without a final separator.
QString UserDocumentsFolder();

// The installation folder, without a final separator: the "ProgramRoot" setting when it names
// an existing folder, else the folder of the running executable.
QString ProgramRoot();

// Overrides the program root for this process (tests point it at the staged build).
void SetProgramRootOverride(const QString& folder);
// For a companion program started from the program root's Program folder: the folder above
// becomes the program root (where the factory data is), unless the ProgramRoot setting names one.
// Call after the application object exists.
void UseRootAboveProgramFolder();

// The factory copy of a data file: <program root>/data/<relative>.
QString FactoryFilePath(const QString& relative);

// Makes sure <common data folder>/<relative> exists, copying the factory file on first use.
// Returns the full path; empty when neither the file nor a factory copy exists.
QString EnsureDataFile(const QString& relative);

} // namespace bvplatform
