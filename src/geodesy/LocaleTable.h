#pragma once
// Windows locale identifiers (the "system" settings keep one) and the Qt locales they stand for,
// plus the date and time pictures each locale offers. The date texts of the geodesy services and
// the date format dialog share this one table.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// A Windows locale identifier as a Qt locale; 0 and unknown identifiers give the system locale.
QLocale LocaleOf(std::int32_t lcid);
// The identifier of a Qt locale (language and territory); 0 when the table has none.
std::int32_t LcidOf(const QLocale& locale);
// Every identifier of the table, in table order.
const std::vector<std::int32_t>& KnownLcids();

// A Windows date or time picture as a Qt pattern: "tt"/"t" become "AP"/"A", "gg"/"g" (era) go.
QString QtPattern(const QString& windowsPattern);

// The locale's own pictures, written as Windows pictures, its preferred one first and without
// repeats: long dates, short dates and times.
QStringList LongDatePictures(std::int32_t lcid);
QStringList ShortDatePictures(std::int32_t lcid);
QStringList TimePictures(std::int32_t lcid);
