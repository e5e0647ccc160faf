#pragma once
// The colour catalogue "S52ColorTables.xml": every colour is given by CIE chromaticity x, y and
// luminance L and converted to RGB once, at its end tag. The colours of all tables of the file go
// into one table in file order; a token resolves to its first colour.
#include "enc/S52CatalogueFile.h"
#include "platform/WinTypes.h"
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CS52Color {
    double x = 0;
    double y = 0;
    double L = 0;
    COLORREF rgb = 0;
    std::string token;

    // The RGB value of chromaticity x, y and luminance L.
    static COLORREF Convert(double x, double y, double L);
};

class CS52ColorTable {
public:
    // The first colour of the table with this token (case-sensitive); 0 (black) when none.
    COLORREF GetColor(const char* token) const;
    const std::vector<std::unique_ptr<CS52Color>>& Colors() const { return m_colors; }
    void Add(std::unique_ptr<CS52Color> color) { m_colors.push_back(std::move(color)); }

    std::string name;   // stays empty

private:
    std::vector<std::unique_ptr<CS52Color>> m_colors;
};

class CS52ColorTables : public CS52CatalogueFile {
public:
    // Parses the file into the catalogue: 0, or -1 when it is missing or not well-formed. A second
    // load appends the colours again.
    int Load(const QString& path) { return ParseCatalogue(path); }
    // The one table, whatever the name.
    CS52ColorTable* GetTable(const char* name);
    // The colours of one table of the file by its exact name ("DUSK", "NIGHT"); null when the file
    // has no such table.
    CS52ColorTable* GetNamedTable(const char* name);
    COLORREF GetColor(const char* token) const { return m_table.GetColor(token); }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;

private:
    std::unique_ptr<CS52Color> m_color;
    std::string m_tableName;
    CS52ColorTable m_table;
    std::vector<std::pair<std::string, std::unique_ptr<CS52ColorTable>>> m_named;
};
