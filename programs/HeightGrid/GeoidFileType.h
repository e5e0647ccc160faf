#pragma once
// One entry of the converter's format list: id (kept in the settings and in the combo boxes),
// the name shown, the file-dialog filter ("text|pattern||") and the default extension.
#include <QString>
#include <cstdint>
#include <vector>

class CGeoidFileType {
public:
    CGeoidFileType(std::int32_t id, const QString& name, const QString& filter, const QString& extension);
    virtual ~CGeoidFileType();

    std::int32_t id = 0;
    QString name;
    QString filter;
    QString extension;
};

// Format ids.
enum : std::int32_t {
    kGeoidFormatGeo = 0,
    kGeoidFormatTrimble = 1,
    kGeoidFormatCarlson = 2,
    kGeoidFormatNrcan = 3,
    kGeoidFormatNgs = 4,
    kGeoidFormatAscii = 5,
    kGeoidFormatXyz = 6,
    kGeoidFormatYxz = 7,
    kGeoidFormatSurfer = 8,
    kGeoidFormatVdatum = 9,
    kGeoidFormatAusGeoid = 11,
    kGeoidFormatSideris = 12,
    kGeoidFormatFrench = 13,
};

// The thirteen formats in the order of the combo boxes.
std::vector<CGeoidFileType> GeoidFormatList();

// A file-dialog filter "text|pattern||" as a Qt name filter "text (pattern)".
QString GeoidQtFilter(const QString& filter);
