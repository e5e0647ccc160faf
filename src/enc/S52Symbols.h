#pragma once
// The symbol catalogue "S52Symbols.xml": point symbols, line styles (IsLineType) and area fill
// patterns (IsFillType), each vector ("V") or raster ("R"), with its own letter -> colour map
// resolved through the catalogue's own colour tables.
#include "enc/S52ColorTables.h"
#include "enc/S52CatalogueFile.h"
#include "platform/WinTypes.h"
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CS52Symbol {
    std::string name;
    char type = 'V';
    char pattern = 'L';
    int16_t pivotX = 0, pivotY = 0;
    int16_t sizeX = 0, sizeY = 0;
    int16_t offsetX = 0, offsetY = 0;
    int16_t minDistance = 0, maxDistance = 0;
    std::unique_ptr<QImage> bitmap;   // made by the first drawing, null until then
    double rotation = 0;
    bool lineType = false;
    bool fillType = false;
    bool scaled = false;
    std::vector<std::pair<char, COLORREF>> colors;
    std::vector<std::pair<char, std::string>> colorTokens;   // the same letters with their tokens
    std::vector<std::string> instructions;

    bool IsRaster() const { return type == 'R'; }
    // The colour of the first pair with that letter; 0 when none.
    COLORREF GetColor(char letter) const;
    // The colour of the first pair; 0 when the map is empty.
    COLORREF GetFirstColor() const { return colors.empty() ? 0 : colors.front().second; }
};

class CS52Symbols : public CS52CatalogueFile {
public:
    // Deletes all symbols, loads the own colour tables from "S52ColorTables.xml" of the folder
    // (the presentation-library folder when empty), then the symbol file; -1 when either file is
    // missing or not well-formed (the symbol file is not read after a failed colour file).
    int Load(const QString& path, const QString& folder = QString());
    // The first symbol with exactly this name and these flags; null when none.
    CS52Symbol* Find(const char* name, bool lineType, bool fillType) const;
    const std::vector<std::unique_ptr<CS52Symbol>>& Symbols() const { return m_symbols; }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;

private:
    std::vector<std::unique_ptr<CS52Symbol>> m_symbols;
    std::unique_ptr<CS52Symbol> m_symbol;
    QString m_expected;
    char m_colorLetter = 0;
    std::unique_ptr<CS52ColorTables> m_colorTables;
};
