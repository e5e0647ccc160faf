#pragma once
// GDAL's own messages (a driver's warnings and errors) reach the program's log rather than the
// terminal, and the reason GDAL gave for a failure can be put before the user.
#include <QString>

// Registers GDAL's drivers and sends its messages to the log ("[GDAL] <message>" in the General
// category, warnings as warnings, failures as errors). Done once; any thread may call it. Code
// that pushes a handler of its own (the quiet one) keeps GDAL's messages to itself meanwhile.
void RegisterGdal();

// Forgets the last GDAL error of the calling thread, before a call whose failure is to be told.
void ClearLastGdalError();

// The message of the last GDAL warning or error on the calling thread, trimmed; empty when there
// was none since ClearLastGdalError.
QString LastGdalError();
