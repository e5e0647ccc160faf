#pragma once
// The S-57 acronym catalogues: "S57Attributes.xml" (attribute acronym -> code, type and class
// letters) and "S57ObjectClasses.xml" (object class acronym -> code). Acronyms are compared
// exactly, with their case; of two records with the same acronym the first one stays.
#include "enc/S52CatalogueFile.h"
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CS57Attribute {
    uint16_t code = 0;
    char type = 'E';
    char attributeClass = 'F';
    std::string acronym;
    std::string description;
};

struct CS57Class {
    int32_t code = 0;
    std::string acronym;
    std::string description;
    std::vector<std::string> strings;   // stays empty
};

class CS57Attributes : public CS52CatalogueFile {
public:
    // Parses the file into the catalogue without clearing it: 0, or -1 when the file is missing
    // or not well-formed.
    int Load(const QString& path) { return ParseCatalogue(path); }
    const CS57Attribute* Find(const char* acronym) const;
    // The record of an attribute code, null when no record has it.
    const CS57Attribute* FindCode(uint16_t code) const;
    size_t Count() const { return m_map.size(); }
    const std::map<std::string, std::unique_ptr<CS57Attribute>>& Records() const { return m_map; }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;

private:
    std::map<std::string, std::unique_ptr<CS57Attribute>> m_map;
    QString m_expected;
    std::unique_ptr<CS57Attribute> m_record;
};

class CS57Classes : public CS52CatalogueFile {
public:
    // Clears the catalogue, then parses the file: 0, or -1 when it is missing or not well-formed.
    int Load(const QString& path);
    // The class code of the acronym, null when the acronym is not in the catalogue.
    const int32_t* Find(const char* acronym) const;
    // The record of a class code, null when no record has it.
    const CS57Class* FindCode(int32_t code) const;
    size_t Count() const { return m_map.size(); }
    const std::map<std::string, std::unique_ptr<CS57Class>>& Records() const { return m_map; }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;

private:
    std::map<std::string, std::unique_ptr<CS57Class>> m_map;
    QString m_expected;
    std::unique_ptr<CS57Class> m_record;
};
