#pragma once
// The look-up catalogue "S52LookUpTables.xml": for every feature the entry that gives its display
// priority and its drawing instructions. Entries go to five tables by the fifth letter of their
// table name: "L" simplified point symbols, "R" paper-chart point symbols, "S" lines, "N" plain
// boundaries (loaded, never used) and "O" symbolized boundaries (areas). The first entry of the
// feature's class whose attribute conditions all hold wins.
#include "enc/S57Catalogues.h"
#include "enc/S52CatalogueFile.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CShape;
class CShapeAttributes;

struct CS57LookUpEntry {
    uint16_t classCode = 0;
    uint16_t priority = 0;
    char table = 0;
    std::string instructions;
    std::vector<std::string> conditions;   // "code=value", e.g. "87=0"
};

class CS57LookUpTable {
public:
    // The first entry of the class whose conditions all hold on the attributes; null when none.
    const CS57LookUpEntry* Find(long classCode, const CShapeAttributes* attributes) const;
    // The same for a feature, whose class code is its "OBJL" attribute.
    const CS57LookUpEntry* Find(const CShape* feature) const;
    void Add(std::unique_ptr<CS57LookUpEntry> entry) { m_entries.push_back(std::move(entry)); }
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }
    const std::vector<std::unique_ptr<CS57LookUpEntry>>& Entries() const { return m_entries; }

private:
    std::vector<std::unique_ptr<CS57LookUpEntry>> m_entries;
};

class CS57LookUpTables : public CS52CatalogueFile {
public:
    enum { kArea = 0, kLine = 1, kPoint = 2 };

    // Loads the own object classes and attributes from "S57ObjectClasses.xml" and
    // "S57Attributes.xml" of the folder (the presentation-library folder when empty), then the
    // look-up file; -1 when any of the three is missing or not well-formed, else 0.
    int Load(const QString& path, const QString& folder = QString());
    // The entry for a feature of the geometry offset (0 area, 1 line, 2 point or soundings).
    const CS57LookUpEntry* Find(const CShape* feature, int geometryOffset, bool simplified) const;
    // The table of a letter (L, R, S, N, O); null for any other.
    const CS57LookUpTable* Table(char letter) const;

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;

private:
    CS57LookUpTable* TableOf(char letter);

    QString m_expected;
    std::unique_ptr<CS57LookUpEntry> m_entry;
    CS57Classes m_classes;
    CS57Attributes m_attributes;
    CS57LookUpTable m_simplified;     // L
    CS57LookUpTable m_paperChart;     // R
    CS57LookUpTable m_lines;          // S
    CS57LookUpTable m_plain;          // N
    CS57LookUpTable m_symbolized;     // O
};
