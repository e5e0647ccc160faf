/*
 * Owns the list of vessels, converts it to and from configuration records, and finds the active
 * one. Loading replaces the whole list, so CMobile pointers obtained before are no longer valid.
 * GetFirstMobile and GetNextMobile share one position in the list, so two walks cannot be nested.
 */
#include "acquisition/Mobiles.h"

#include <algorithm>

#include "foundation/Configuration.h"

CMobiles::CMobiles() = default;

CMobiles::~CMobiles() = default;

void CMobiles::RemoveAll()
{
    m_mobiles.clear();
    m_index = 0;
}

int CMobiles::LoadFromList(const std::vector<CMobileConfig*>* configs)
{
    if (!configs)
        return -1;
    RemoveAll();
    for (const CMobileConfig* config : *configs)
        if (config)
            m_mobiles.push_back(std::make_unique<CMobile>(*config));
    // A list that is empty or holds only null entries still gives one vessel, so a successful load
    // never leaves the list empty.
    if (m_mobiles.empty())
        AddDefaultVessel();
    return 0;
}

int CMobiles::LoadFromConfig(const CConfiguration* config)
{
    if (!config)
        return -1;
    std::vector<CMobileConfig*> records;
    config->GetMobiles(records);
    const int result = LoadFromList(&records);
    // Each vessel holds its own copy of the settings by now, so the temporary records can go.
    for (CMobileConfig* record : records)
        delete record;
    return result;
}

int CMobiles::SaveToConfig(CConfiguration* config) const
{
    if (!config)
        return -1;
    std::vector<CMobileConfig*> records;
    SaveToList(&records);
    config->SetMobiles(records);
    for (CMobileConfig* record : records)
        delete record;
    return 0;
}

int CMobiles::SaveToList(std::vector<CMobileConfig*>* configs) const
{
    if (!configs)
        return -1;
    // The list passed in owns its entries: they must be null or allocated with new, as they are
    // deleted before the refill.
    for (CMobileConfig* old : *configs)
        delete old;
    configs->clear();
    configs->reserve(m_mobiles.size());
    for (const auto& mobile : m_mobiles)
        configs->push_back(new CMobileConfig(mobile->settings));
    return 0;
}

CMobile* CMobiles::AddDefaultVessel()
{
    // The lowest number from 0 up that no vessel has (0 to 15 while fewer than 16 are taken).
    std::int32_t id = 0;
    // With numbers 0, 1 and 3 taken, this stops at 2.
    for (;; ++id) {
        const bool taken = std::any_of(m_mobiles.begin(), m_mobiles.end(),
                                       [id](const auto& m) { return m->settings.id == id; });
        if (!taken)
            break;
    }
    auto mobile = std::make_unique<CMobile>();
    mobile->settings.name = QStringLiteral("Vessel");
    mobile->settings.type = 0;
    mobile->settings.master = 1;
    mobile->settings.id = id;
    m_mobiles.push_back(std::move(mobile));
    return m_mobiles.back().get();
}

CMobile* CMobiles::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_mobiles[static_cast<size_t>(index)].get();
}

CMobile* CMobiles::GetFirstMobile()
{
    m_index = 0;
    if (m_mobiles.empty())
        return nullptr;
    // The position names the vessel GetNextMobile returns next: with three vessels it yields the
    // second, the third, then null.
    m_index = 1;
    return m_mobiles.front().get();
}

CMobile* CMobiles::GetNextMobile()
{
    if (m_index >= m_mobiles.size())
        return nullptr;
    return m_mobiles[m_index++].get();
}

CMobile* CMobiles::GetActiveMobile() const
{
    // A lone vessel is active even when its master flag is 0. With several, the first flagged one
    // in list order wins, and without a flag there is none.
    if (m_mobiles.size() == 1)
        return m_mobiles.front().get();
    for (const auto& mobile : m_mobiles)
        if (mobile->settings.master)
            return mobile.get();
    return nullptr;
}

CGlobalData* CMobiles::GetActiveData() const
{
    CMobile* mobile = GetActiveMobile();
    return mobile ? mobile->liveData.get() : nullptr;
}

bool CMobiles::CheckDataChanged(int mode)
{
    // Mode 1 takes the baseline; other modes compare against it without renewing it, so a change
    // keeps being reported until mode 1 runs again or the values return.
    if (mode == 1) {
        for (auto& mobile : m_mobiles)
            mobile->snapshot.reset(mobile->liveData ? mobile->liveData->Clone() : nullptr);
        return false;
    }
    // A vessel added since the baseline has no snapshot and does not count as a change.
    for (const auto& mobile : m_mobiles)
        if (mobile->snapshot && mobile->liveData && mobile->liveData->Differs(mobile->snapshot.get()))
            return true;
    return false;
}
