#pragma once
// The vessels of the configuration. Built from config.xml at start-up and written back at
// shut-down; the router updates the active vessel, the map and the displays read it.
#include <memory>
#include <vector>

#include "acquisition/Mobile.h"

class CConfiguration;

class CMobiles {
public:
    CMobiles();
    virtual ~CMobiles();

    CMobiles(const CMobiles&) = delete;
    CMobiles& operator=(const CMobiles&) = delete;

    // Deletes all vessels and makes one per vessel record of the settings store (settings
    // copied, plug-in numbers included; no vessel file is read). Without any record the default
    // vessel is added. -1 when there is no settings store.
    int LoadFromConfig(const CConfiguration* config);
    // The same from a list of vessel records.
    int LoadFromList(const std::vector<CMobileConfig*>* configs);

    // Replaces the store's vessel list by records of every vessel. -1 without a settings store.
    int SaveToConfig(CConfiguration* config) const;
    // Replaces the caller's list (deleting its records) by new records of every vessel, which
    // the caller owns. -1 when there is no list.
    int SaveToList(std::vector<CMobileConfig*>* configs) const;

    // Appends a vessel "Vessel", type 0, master, with the lowest number no vessel has.
    CMobile* AddDefaultVessel();

    int GetCount() const { return static_cast<int>(m_mobiles.size()); }
    CMobile* GetAt(int index) const;

    // The first vessel (or null); the next-vessel walk continues from the second.
    CMobile* GetFirstMobile();
    CMobile* GetNextMobile();

    // The only vessel when there is one, else the first master, else null.
    CMobile* GetActiveMobile() const;
    CGlobalData* GetActiveData() const;

    // Mode 1: every vessel's snapshot becomes a copy of its live state; returns false.
    // Other modes: true when a vessel's live state differs from its snapshot (vessels without
    // snapshot count as unchanged).
    bool CheckDataChanged(int mode);

    void RemoveAll();

private:
    std::vector<std::unique_ptr<CMobile>> m_mobiles;
    size_t m_index = 0;
};
