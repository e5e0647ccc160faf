#pragma once
// Tide series (".tid" files) and the print title block cells.
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "project/ObjectList.h"

class CTide {
public:
    CTide(double time = 0.0, double height = 0.0) : time(time), height(height) {}
    virtual ~CTide() = default;
    virtual void Assign(const CTide& other)
    {
        time = other.time;
        height = other.height;
    }
    CTide* Clone() const { return new CTide(time, height); }

    double time;
    double height; // metres
};

class CTides {
public:
    CTides() = default;
    CTides(const CTides&) = delete;
    CTides& operator=(const CTides&) = delete;
    virtual ~CTides() { RemoveAll(); }

    void Add(CTide* tide)
    {
        if (tide)
            m_values.push_back(tide);
    }
    void RemoveAll();
    CTide* GetFirst();
    CTide* GetNext();
    int GetCount() const { return static_cast<int>(m_values.size()); }
    // "%.3lf %.3lfm\r\n" per value (time, height); 0, or -1 when the file cannot be written.
    int SaveFile(const QString& path);
    // Reads a tide file written by SaveFile; lines that do not parse are logged and skipped.
    int LoadFile(const QString& path);

private:
    uint32_t m_cursor = 0;
    std::vector<CTide*> m_values;
};

class CTitleBlockCell {
public:
    virtual ~CTitleBlockCell() = default;

    double x = 5.0, y = 5.0;
    double width = 20.0;
    double height = 5.0;
    QString name;
    QString imageFile;
    QString text;
    QString caption;
    QString placeholder;
    std::vector<std::pair<int32_t, QString>> items;
    uint32_t colorFG = 0;
    uint32_t colorBG = 0xFFFFFF;
    uint8_t type = 0;
    double textHeightLabel = 1.0;
    double textHeightValue = 1.4;
    uint8_t alignLabelV = 1, alignLabelH = 1;
    uint8_t alignValueV = 2, alignValueH = 2;
};

class CTitleBlockCells : public TObjectList<CTitleBlockCell> {
public:
    void Add(CTitleBlockCell* cell)
    {
        if (cell)
            Append(cell);
    }
    int16_t units = 0;
};
