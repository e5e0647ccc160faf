#pragma once
// Path of a catalogue of the presentation-library folder; the factory copy staged with the
// program is copied into the data folder at the first use.
#include <QString>

QString PresLibFile(const QString& name);
