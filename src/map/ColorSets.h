#pragma once
// The depth colour sets of the open project, with at most one selected (the current set), and
// their exchange file (XML: "colorsets" / "colorset" name, selected / "color" lower, upper, value).
#include <QString>
#include <vector>

#include "foundation/FileSax.h"
#include "map/ColorSet.h"
#include "project/MapLayerList.h"

class CColorSets : public CFileSax, public IColorSetList {
public:
    CColorSets();
    ~CColorSets() override;

    // Takes ownership and appends; a selected set clears the flag of every other set first.
    void Add(CColorSet* set);
    // Takes the set out of the list (every occurrence) and destroys it.
    void Remove(CColorSet* set);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_sets.size()); }
    CColorSet* GetAt(int index) const;
    CColorSet* GetFirst();
    CColorSet* GetNext();
    // The first selected set, or null.
    CColorSet* GetSelected() const;
    // Selects exactly this set; with null or a set of another list none stays selected.
    void Select(const CColorSet* set);

    // Replaces the list by the sets of the file. 0 on success. When the file cannot be read or is
    // not well-formed XML the list stays as it was, the log says why, and the result is -1.
    int Load(const QString& path);
    // Writes the whole list. The file is replaced in one step once it is complete; 0, or -1 (and a
    // log entry) when it could not be written, an existing file then being kept.
    int Save(const QString& path);
    // The sentence the log got for the last failed Load (its reason) and Save (file, reason and
    // what was kept).
    const QString& LoadError() const { return m_loadError; }
    const QString& SaveError() const { return m_saveError; }

    // IColorSetList (the project file).
    int GetColorSetCount() const override { return GetCount(); }
    SColorSetRecord GetColorSet(int index) const override;
    void AddColorSet(const SColorSetRecord& set) override;
    void RemoveAllColorSets() override { RemoveAll(); }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    std::vector<CColorSet*> m_sets;
    unsigned m_cursor = 0;
    // While a file is read: the set being read and the sets completed so far.
    CColorSet* m_reading = nullptr;
    std::vector<CColorSet*>* m_loaded = nullptr;
    QString m_parseError;
    QString m_loadError;
    QString m_saveError;
};

// The colour of a "value" attribute: six characters read as three hexadecimal pairs RRGGBB (each
// pair as far as its leading hexadecimal digits go), as 0x00BBGGRR; any other length is black.
uint32_t ParseColorValue(const QString& text);
