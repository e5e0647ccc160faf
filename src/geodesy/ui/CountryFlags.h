#pragma once
// The countries of the geodetic database with their flags, as the reference-system dialogs list them.
#include <QIcon>
#include <QString>
#include <functional>

class CCfg;

// Runs the query (it gives numId and strCountry) on the geodetic database and hands each country,
// in the order of the rows, to `add` with its flag (an empty icon for a country without one).
void ForEachCountryWithFlag(CCfg& cfg, const char* query,
                            const std::function<void(const QIcon& flag, const QString& name, int id)>& add);
