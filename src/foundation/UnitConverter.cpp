/*
 * Reads the rows of tblUnits into one list and answers unit conversions and name lookups by
 * scanning it. Convert hands each pair of codes to Resolve and applies the result, so both follow
 * the same rules. A load has to come first: with an empty list values come back unchanged.
 * GetFirstUnit and GetNextUnit share one position in the object, so two walks at a time would
 * disturb each other.
 */
#include "foundation/UnitConverter.h"
#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"
#include "foundation/SQLite.h"

int CUnitConverter::Load()
{
    // The factory copy is put in place on first use; a missing database is never created empty.
    const QString path = bvplatform::EnsureDataFile(QStringLiteral("Database/geo.db"));
    if (path.isEmpty())
        return -1;
    return LoadFrom(path);
}

int CUnitConverter::LoadFrom(const QString& databasePath)
{
    if (databasePath.isEmpty() || !FileExists(databasePath))
        return -1;
    CSQLite db;
    if (db.Initialize() != 0)
        return -1;
    if (db.Open(databasePath) != 0)
        return -1;
    for (int rc = db.QueryA("SELECT * FROM tblUnits;"); rc == 1; rc = db.NextRow()) {
        auto entry = std::make_unique<CUnitEntry>();
        int i = 0;
        double d = 0.0;
        // A field is stored when its getter reports 0; otherwise the entry keeps its default, such
        // as a factor of 1.0.
        if (db.GetFieldInt("numId", i) == 0) entry->id = i;
        if (db.GetFieldInt("numTarget", i) == 0) entry->target = i;
        if (db.GetFieldInt("numDimension", i) == 0) entry->dimension = i;
        if (db.GetFieldDouble("numFactor1", d) == 0) entry->factor1 = d;
        if (db.GetFieldDouble("numFactor2", d) == 0) entry->factor2 = d;
        db.GetFieldString("strUnit", entry->name);
        db.GetFieldString("strUnitShort", entry->shortName);
        m_entries.push_back(std::move(entry));
    }
    db.Close();
    db.Unload();
    return 0;
}

double CUnitConverter::Convert(std::int32_t fromId, std::int32_t toId, double value) const
{
    return Resolve(fromId, toId).Apply(value);
}

CUnitConversion CUnitConverter::Resolve(std::int32_t fromId, std::int32_t toId) const
{
    CUnitConversion c;
    if (fromId == toId)
        return c;
    if (fromId <= 0)
        fromId = 9001;
    if (toId <= 0)
        toId = 9001;
    // A forward row wins over an inverse one. With a row 9002 to 9001 and factors 0.3048 and 1, 10
    // becomes 3.048, and the inverse turns 3.048 back into 10. Rows are not chained through a
    // third unit.
    for (const auto& e : m_entries)
        if (e->id == fromId && e->target == toId)
            return {CUnitConversion::Forward, e->factor1, e->factor2};
    for (const auto& e : m_entries)
        if (e->id == toId && e->target == fromId)
            return {CUnitConversion::Inverse, e->factor1, e->factor2};
    return c;
}

const CUnitEntry* CUnitConverter::FindUnit(std::int32_t id) const
{
    for (const auto& e : m_entries)
        if (e->id == id)
            return e.get();
    return nullptr;
}

QString& CUnitConverter::GetUnitName(std::int32_t id, QString& out) const
{
    // Searched from the end, so among duplicate codes the last row wins, whereas FindUnit returns
    // the first.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((*it)->id == id) {
            out = (*it)->name;
            break;
        }
    return out;
}

QString& CUnitConverter::GetUnitShortName(std::int32_t id, QString& out) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((*it)->id == id) {
            out = (*it)->shortName;
            break;
        }
    return out;
}

const CUnitEntry* CUnitConverter::GetFirstUnit()
{
    m_index = 0;
    if (m_entries.empty())
        return nullptr;
    // The position names the entry GetNextUnit returns next, here the second.
    m_index = 1;
    return m_entries.front().get();
}

const CUnitEntry* CUnitConverter::GetNextUnit()
{
    if (m_index >= m_entries.size())
        return nullptr;
    return m_entries[m_index++].get();
}
