/*
 * Reads an S-57 chart cell, applies its numbered update files and turns the resulting features
 * into shapes of a map layer. Load drives it: ReadCell fills m_tables from the base file through
 * ReadBase and then brings in one update after another, and BuildFeatures makes one point,
 * multipoint, line or polygon per feature. The tables keep vectors and features by record number,
 * and features reach their geometry through pointers that are resolved only while shapes are
 * built. Coordinates stay integers in the tables until then, so building has to follow the last
 * update. The node positions looked up on the way also widen the extent that Load finally gives to
 * the layer.
 */
#include "map/readers/FileS57.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "canvas/ShapeMultiPoint.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "map/Layer.h"
#include "map/readers/Iso8211.h"
#include "project/MapFileCopy.h"

namespace {

// The RCNM that marks a feature record. Base records with another value are passed over, updates
// with another value are skipped and counted, and the same number is written to each shape's
// attributes.
constexpr int kRcnmFeature = 100;
// Compared with OBJL in BuildFeatures, where it takes precedence over the feature's PRIM.
constexpr int kObjlSounding = 129;
// An attribute value in an update that begins with this byte asks for removal instead of
// replacement.
constexpr std::uint8_t kDeleteMarker = 0x7f;

// The repetitions of one field of a record, read by subfield name.
class CS57Field {
public:
    // Looks up the repetition of the tag given by index and splits it into rows once, so the
    // getters only index into m_rows. An absent field leaves m_field null and no rows, which the
    // getters answer with zeros or an empty value.
    CS57Field(const CIso8211Record& record, const char* tag, int index = 0)
    {
        m_field = record.FindField(tag, index);
        if (m_field)
            m_complete = record.Split(*m_field, m_rows);
    }
    bool Present() const { return m_field != nullptr; }
    bool Complete() const { return m_field != nullptr && m_complete; }
    std::size_t Count() const { return m_rows.size(); }
    long long Int(std::size_t row, const char* name) const
    {
        // Index gives -1 when the field is absent, so the test of i also keeps m_field from being
        // dereferenced while null. A missing subfield and a missing row both read as 0, which
        // callers cannot tell from a stored 0; Has or Present tells them apart.
        const int i = Index(name);
        return i < 0 || row >= m_rows.size() ? 0 : CIso8211Record::IntValue(m_field->defn->subfields[i], m_rows[row][i]);
    }
    double Float(std::size_t row, const char* name) const
    {
        const int i = Index(name);
        return i < 0 || row >= m_rows.size() ? 0.0 : CIso8211Record::FloatValue(m_field->defn->subfields[i], m_rows[row][i]);
    }
    bool Has(const char* name) const { return Index(name) >= 0; }
    CIso8211Value Raw(std::size_t row, const char* name) const
    {
        // An empty value stands for anything missing; its null data is what S57ReadName tests for.
        const int i = Index(name);
        return i < 0 || row >= m_rows.size() ? CIso8211Value{} : m_rows[row][i];
    }

private:
    int Index(const char* name) const { return m_field ? m_field->defn->FindSubfield(name) : -1; }
    const CIso8211Field* m_field = nullptr;
    bool m_complete = false;
    std::vector<std::vector<CIso8211Value>> m_rows;
};

// RCNM and RCID of a NAME (5 bytes: RCNM, then RCID little-endian); false when shorter.
bool S57ReadName(const CIso8211Value& v, int& rcnm, std::int32_t& rcid)
{
    if (!v.data || v.size < 5)
        return false;
    rcnm = v.data[0];
    // The bytes are widened to unsigned before shifting, because shifting a high byte into the
    // sign bit of an int is not portable. For example, the bytes 130, 0x2C, 0x01, 0, 0 give RCNM
    // 130 and RCID 300.
    rcid = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.data[1]) | (static_cast<std::uint32_t>(v.data[2]) << 8) |
                                     (static_cast<std::uint32_t>(v.data[3]) << 16) | (static_cast<std::uint32_t>(v.data[4]) << 24));
    return true;
}

// Collects the pointers of all repetitions of the tag into one list, in file order. The 1-based
// positions used by S57ApplyControl count through this joined list, so no entry may be dropped
// here.
std::vector<SS57Pointer> S57ReadPointers(const CIso8211Record& record, const char* tag)
{
    std::vector<SS57Pointer> out;
    for (int f = 0;; ++f) {
        CS57Field field(record, tag, f);
        if (!field.Present())
            break;
        for (std::size_t r = 0; r < field.Count(); ++r) {
            SS57Pointer p;
            if (!S57ReadName(field.Raw(r, "NAME"), p.rcnm, p.rcid))
                p.rcnm = -1;  // kept so that indexes of updates stay right; never resolved
            p.ornt = static_cast<int>(field.Int(r, "ORNT"));
            p.usag = static_cast<int>(field.Int(r, "USAG"));
            p.topi = static_cast<int>(field.Int(r, "TOPI"));
            p.mask = static_cast<int>(field.Int(r, "MASK"));
            out.push_back(p);
        }
    }
    return out;
}

// Feature-to-feature pointers name their target by the text in LNAM, not by RCNM and RCID, so they
// have a reader of their own.
std::vector<SS57FeaturePointer> S57ReadFeaturePointers(const CIso8211Record& record)
{
    std::vector<SS57FeaturePointer> out;
    CS57Field field(record, "FFPT");
    for (std::size_t r = 0; r < field.Count(); ++r) {
        SS57FeaturePointer p;
        p.lnam = CIso8211Record::TextValue(field.Raw(r, "LNAM"));
        p.rind = static_cast<int>(field.Int(r, "RIND"));
        p.comt = CIso8211Record::TextValue(field.Raw(r, "COMT"));
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<std::array<std::int32_t, 3>> S57ReadCoordinates(const CIso8211Record& record, bool& is3d, bool& present)
{
    std::vector<std::array<std::int32_t, 3>> out;
    // A record counts as three-dimensional only when it has SG3D and no SG2D; with both, SG2D is
    // read. The flag decides later whether the third number is used as a depth at all.
    is3d = record.FindField("SG2D") == nullptr && record.FindField("SG3D") != nullptr;
    const char* tag = is3d ? "SG3D" : "SG2D";
    present = record.FindField(tag) != nullptr;
    for (int f = 0;; ++f) {
        CS57Field field(record, tag, f);
        if (!field.Present())
            break;
        // A repetition without both coordinates adds nothing, but the search goes on with the next
        // one. Since present was set from the field alone, it can be true while the returned list
        // is empty.
        if (!field.Has("XCOO") || !field.Has("YCOO"))
            continue;
        for (std::size_t r = 0; r < field.Count(); ++r)
            out.push_back({static_cast<std::int32_t>(field.Int(r, "XCOO")), static_cast<std::int32_t>(field.Int(r, "YCOO")),
                           is3d ? static_cast<std::int32_t>(field.Int(r, "VE3D")) : 0});
    }
    return out;
}

// Shared by ATTV, ATTF and NATF, which all use the subfields ATTL and ATVL. Values stay raw bytes
// here, because the delete marker has to be recognised before any text decoding.
std::vector<SS57Attribute> S57ReadAttributes(const CIso8211Record& record, const char* tag)
{
    std::vector<SS57Attribute> out;
    CS57Field field(record, tag);
    for (std::size_t r = 0; r < field.Count(); ++r) {
        SS57Attribute a;
        a.code = static_cast<int>(field.Int(r, "ATTL"));
        a.value = CIso8211Record::TextValue(field.Raw(r, "ATVL"));
        out.push_back(std::move(a));
    }
    return out;
}

// Builds a whole vector record, for the base file as well as for an update that inserts one.
// Subfields that are absent come out as 0 or empty, so nothing is refused at this point.
SS57Vector ReadVector(const CIso8211Record& record)
{
    CS57Field vrid(record, "VRID");
    SS57Vector v;
    v.rcnm = static_cast<int>(vrid.Int(0, "RCNM"));
    v.rcid = static_cast<std::int32_t>(vrid.Int(0, "RCID"));
    v.rver = static_cast<int>(vrid.Int(0, "RVER"));
    v.pointers = S57ReadPointers(record, "VRPT");
    v.coords = S57ReadCoordinates(record, v.is3d, v.hasCoords);
    v.attributes = S57ReadAttributes(record, "ATTV");
    return v;
}

// The counterpart of ReadVector for features. The caller checks RCNM beforehand, as it is not
// stored in the result.
SS57Feature ReadFeature(const CIso8211Record& record)
{
    CS57Field frid(record, "FRID");
    SS57Feature f;
    f.rcid = static_cast<std::int32_t>(frid.Int(0, "RCID"));
    f.prim = static_cast<int>(frid.Int(0, "PRIM"));
    f.grup = static_cast<int>(frid.Int(0, "GRUP"));
    f.objl = static_cast<int>(frid.Int(0, "OBJL"));
    f.rver = static_cast<int>(frid.Int(0, "RVER"));
    CS57Field foid(record, "FOID");
    f.agen = static_cast<int>(foid.Int(0, "AGEN"));
    f.fidn = foid.Int(0, "FIDN");
    f.fids = static_cast<int>(foid.Int(0, "FIDS"));
    f.attributes = S57ReadAttributes(record, "ATTF");
    f.nationalAttributes = S57ReadAttributes(record, "NATF");
    f.spatial = S57ReadPointers(record, "FSPT");
    f.features = S57ReadFeaturePointers(record);
    return f;
}

// Applies an insert (1), delete (2) or modify (3) of 'count' entries at 1-based 'index' to a list;
// false (list unchanged) when the instruction does not fit the list or the update's entries.
template <typename T>
bool S57ApplyControl(std::vector<T>& target, int instruction, long long index, long long count, const std::vector<T>& entries,
                  std::string& why)
{
    // This has to come before the conversions below: a negative number turned into size_t would
    // become a huge one and distort the range tests.
    if (count < 1 || index < 1) {
        why = "its index or count is not positive";
        return false;
    }
    const auto k = static_cast<std::size_t>(index - 1);
    const auto c = static_cast<std::size_t>(count);
    switch (instruction) {
    case 1:
        // An insert may stand directly behind the last entry, so k equal to the size is allowed.
        // With 4 entries, index 5 appends and index 6 is refused.
        if (k > target.size() || entries.size() < c) {
            why = "an insert lies outside the target's entries or the update holds too few";
            return false;
        }
        target.insert(target.begin() + static_cast<std::ptrdiff_t>(k), entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(c));
        return true;
    case 2:
        // Because k < size is tested first, size - k cannot wrap around, and comparing c with it
        // avoids the overflow that k + c could have. With 5 entries, index 3 and count 2 give k =
        // 2 and c = 2 <= 3, so the third and fourth entries go. No entries of the update are
        // needed.
        if (k >= target.size() || c > target.size() - k) {
            why = "a delete lies outside the target's entries";
            return false;
        }
        target.erase(target.begin() + static_cast<std::ptrdiff_t>(k), target.begin() + static_cast<std::ptrdiff_t>(k + c));
        return true;
    case 3:
        if (k >= target.size() || c > target.size() - k || entries.size() < c) {
            why = "a modify lies outside the target's entries or the update holds too few";
            return false;
        }
        std::copy(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(c), target.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    default: why = "its update instruction is unknown"; return false;
    }
}

// Attribute changes. Each entry of the update looks for the last entry of its code among those the
// record had before this update: the delete marker removes that entry, any other value replaces
// it; an entry whose code the record did not have is appended (a delete of an attribute the record
// does not have leaves it as it is).
void S57ApplyAttributes(std::vector<SS57Attribute>& target, const std::vector<SS57Attribute>& update)
{
    // Runs parallel to target: true for entries the record already had, false for those this
    // update appended. Both lists must be changed at the same positions.
    std::vector<bool> before(target.size(), true);
    for (const SS57Attribute& a : update) {
        if (a.code == 0)
            continue;
        // The size of the list means "not found". The search runs backwards so that, of several
        // entries with one code, the last is taken; a second delete of that code in the same
        // update then reaches the one before it.
        std::size_t index = target.size();
        for (std::size_t i = target.size(); i-- > 0;)
            if (before[i] && target[i].code == a.code) {
                index = i;
                break;
            }
        const bool remove = !a.value.empty() && static_cast<std::uint8_t>(a.value[0]) == kDeleteMarker;
        if (remove) {
            if (index < target.size()) {
                target.erase(target.begin() + static_cast<std::ptrdiff_t>(index));
                before.erase(before.begin() + static_cast<std::ptrdiff_t>(index));
            }
        } else if (index < target.size()) {
            target[index].value = a.value;
        } else {
            target.push_back(a);
            // The false flag hides the new entry from the rest of this update. Two entries of a
            // code the record lacked are therefore both appended, whereas for a code it had, the
            // second overwrites the value set by the first.
            before.push_back(false);
        }
    }
}

// Removes blanks at both ends and zero bytes at the end only. Editions are compared as text after
// this, so "2 " and "2" count as equal; a text of blanks becomes empty.
std::string S57Trim(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return text.substr(i);
}

} // namespace

// Maps the RCNM of a vector record to its table. Any other number, including the -1 given to
// unreadable pointers, yields null, and callers take that as an unknown record.
std::map<std::int32_t, SS57Vector>* SS57Tables::VectorTable(int rcnm)
{
    switch (rcnm) {
    case 110: return &isolatedNodes;
    case 120: return &connectedNodes;
    case 130: return &edges;
    case 140: return &faces;
    default: return nullptr;
    }
}

const SS57Vector* SS57Tables::FindVector(int rcnm, std::int32_t rcid) const
{
    // The cast only allows the one switch to be reused; the table is received through a pointer to
    // const and merely searched.
    const std::map<std::int32_t, SS57Vector>* table = const_cast<SS57Tables*>(this)->VectorTable(rcnm);
    if (!table)
        return nullptr;
    const auto it = table->find(rcid);
    return it == table->end() ? nullptr : &it->second;
}

CFileS57::CFileS57()
{
    // Divisors for a cell that has no DSPM field. With these, a stored 4500000 becomes 4.5 degrees
    // and a stored depth of 125 becomes 12.5.
    m_tables.comf = 1000000.0;
    m_tables.somf = 10.0;
    // The extent starts inside out, so the first node sets all four sides, and Load can see from
    // minimum > maximum that no node was found. The lower start is -max() because min() of a
    // double is the smallest positive normal value.
    m_minX = m_minY = std::numeric_limits<double>::max();
    m_maxX = m_maxY = -std::numeric_limits<double>::max();
}

// An empty result means there is no update of that number; ReadCell uses this to end its loop.
QString CFileS57::FindUpdateFile(const QString& basePath, int number)
{
    return CMapFileCopy::FindChartUpdate(basePath, number);
}

// Fills m_tables from the base file. Records are recognised by the fields they contain, not by
// their position. On failure m_error says why, and the tables may already hold part of the cell.
bool CFileS57::ReadBase(const QString& path)
{
    CIso8211Reader reader;
    if (!reader.Open(path.toStdString())) {
        m_error = QString::fromStdString(reader.Error());
        return false;
    }
    CIso8211Record record;
    bool sawIdentification = false;
    while (reader.ReadRecord(record)) {
        if (record.FindField("DSID")) {
            CS57Field dsid(record, "DSID");
            m_tables.edition = S57Trim(CIso8211Record::TextValue(dsid.Raw(0, "EDTN")));
            m_tables.updateNumber = static_cast<int>(std::strtol(S57Trim(CIso8211Record::TextValue(dsid.Raw(0, "UPDN"))).c_str(), nullptr, 10));
            CS57Field dssi(record, "DSSI");
            if (dssi.Present())
                m_tables.attributeLevel = static_cast<int>(dssi.Int(0, "AALL"));
            sawIdentification = true;
        }
        if (record.FindField("DSPM")) {
            CS57Field dspm(record, "DSPM");
            // The coordinates are divided by these factors, so a missing or zero value, read as
            // 0.0, is raised to 1 to keep the division defined.
            m_tables.comf = std::max(1.0, dspm.Float(0, "COMF"));
            m_tables.somf = std::max(1.0, dspm.Float(0, "SOMF"));
        }
        if (record.FindField("VRID")) {
            SS57Vector v = ReadVector(record);
            if (auto* table = m_tables.VectorTable(v.rcnm))
                table->emplace(v.rcid, std::move(v));  // the first record of an RCID stays
        }
        if (record.FindField("FRID")) {
            CS57Field frid(record, "FRID");
            if (frid.Int(0, "RCNM") == kRcnmFeature) {
                SS57Feature f = ReadFeature(record);
                m_tables.features.emplace(f.rcid, std::move(f));
            }
        }
    }
    // ReadRecord ends the loop at the end of the file and on damage alike; only the error text
    // tells the two apart, so it has to be looked at after the loop.
    if (!reader.Error().empty()) {
        m_error = QString::fromStdString(reader.Error());
        return false;
    }
    if (!sawIdentification) {
        m_error = QStringLiteral("the file holds no data set identification record");
        return false;
    }
    return true;
}

// Applies one vector record of an update to the given tables: RUIN 1 inserts, 2 deletes and 3
// modifies. When it returns false, the tables are as they were and why holds the reason.
bool CFileS57::ApplyVectorUpdate(const CIso8211Record& record, SS57Tables& tables, std::string& why)
{
    CS57Field vrid(record, "VRID");
    const int rcnm = static_cast<int>(vrid.Int(0, "RCNM"));
    const auto rcid = static_cast<std::int32_t>(vrid.Int(0, "RCID"));
    const int ruin = static_cast<int>(vrid.Int(0, "RUIN"));
    const int rver = static_cast<int>(vrid.Int(0, "RVER"));
    auto* table = tables.VectorTable(rcnm);
    if (!table) {
        why = "its record name is not a vector record";
        return false;
    }
    const auto it = table->find(rcid);
    if (ruin == 1) {
        if (it != table->end()) {
            why = "it inserts a record that already exists (the existing one is kept)";
            return false;
        }
        SS57Vector v = ReadVector(record);
        table->emplace(rcid, std::move(v));
        return true;
    }
    if (ruin != 2 && ruin != 3) {
        why = "its update instruction is unknown";
        return false;
    }
    if (it == table->end()) {
        why = "the record it changes does not exist";
        return false;
    }
    // The record's version is taken over as the update gives it, without comparing.
    SS57Vector& target = it->second;
    // The reference target refers into the erased entry, so the method must return straight after
    // the deletion.
    if (ruin == 2) {
        table->erase(it);
        return true;
    }
    // The changes are made on a copy and moved back at the end. If the pointer change succeeds and
    // the coordinate change is then refused, the stored record does not end up half changed.
    SS57Vector changed = target;
    if (record.FindField("VRPC")) {
        CS57Field c(record, "VRPC");
        // VRPC tells what to do, at which position and for how many entries; the VRPT fields of
        // the same record supply the entries. For a delete, that list may be empty.
        if (!S57ApplyControl(changed.pointers, static_cast<int>(c.Int(0, "VPUI")), c.Int(0, "VPIX"), c.Int(0, "NVPT"),
                          S57ReadPointers(record, "VRPT"), why))
            return false;
    }
    if (record.FindField("SGCC")) {
        CS57Field c(record, "SGCC");
        bool is3d = false, present = false;
        const auto coords = S57ReadCoordinates(record, is3d, present);
        if (!S57ApplyControl(changed.coords, static_cast<int>(c.Int(0, "CCUI")), c.Int(0, "CCIX"), c.Int(0, "CCNC"), coords, why))
            return false;
        changed.hasCoords = changed.hasCoords || present;
    }
    // Attributes need no control field, as they are matched by code. This step cannot fail, so it
    // can follow the two that can.
    if (record.FindField("ATTV"))
        S57ApplyAttributes(changed.attributes, S57ReadAttributes(record, "ATTV"));
    changed.rver = rver;
    target = std::move(changed);
    return true;
}

// Works like ApplyVectorUpdate, with the same RUIN values and the same all-or-nothing rule, but on
// the feature table and only for records with the feature RCNM.
bool CFileS57::ApplyFeatureUpdate(const CIso8211Record& record, SS57Tables& tables, std::string& why)
{
    CS57Field frid(record, "FRID");
    if (frid.Int(0, "RCNM") != kRcnmFeature) {
        why = "its record name is not a feature record";
        return false;
    }
    const auto rcid = static_cast<std::int32_t>(frid.Int(0, "RCID"));
    const int ruin = static_cast<int>(frid.Int(0, "RUIN"));
    const int rver = static_cast<int>(frid.Int(0, "RVER"));
    const auto it = tables.features.find(rcid);
    if (ruin == 1) {
        if (it != tables.features.end()) {
            why = "it inserts a record that already exists (the existing one is kept)";
            return false;
        }
        SS57Feature f = ReadFeature(record);
        tables.features.emplace(rcid, std::move(f));
        return true;
    }
    if (ruin != 2 && ruin != 3) {
        why = "its update instruction is unknown";
        return false;
    }
    if (it == tables.features.end()) {
        why = "the record it changes does not exist";
        return false;
    }
    SS57Feature& target = it->second;
    if (ruin == 2) {
        tables.features.erase(it);
        return true;
    }
    SS57Feature changed = target;
    if (record.FindField("ATTF"))
        S57ApplyAttributes(changed.attributes, S57ReadAttributes(record, "ATTF"));
    if (record.FindField("NATF"))
        S57ApplyAttributes(changed.nationalAttributes, S57ReadAttributes(record, "NATF"));
    // FFPC steers the list of pointers to other features, and FSPC below steers the list of
    // pointers to geometry. Each has its own index and count, and a refusal of either drops the
    // whole record's changes, attributes included.
    if (record.FindField("FFPC")) {
        CS57Field c(record, "FFPC");
        if (!S57ApplyControl(changed.features, static_cast<int>(c.Int(0, "FFUI")), c.Int(0, "FFIX"), c.Int(0, "NFPT"),
                          S57ReadFeaturePointers(record), why))
            return false;
    }
    if (record.FindField("FSPC")) {
        CS57Field c(record, "FSPC");
        if (!S57ApplyControl(changed.spatial, static_cast<int>(c.Int(0, "FSUI")), c.Int(0, "FSIX"), c.Int(0, "NSPT"),
                          S57ReadPointers(record, "FSPT"), why))
            return false;
    }
    changed.rver = rver;
    target = std::move(changed);
    return true;
}

// Applies one update file to the tables passed in. False means the file is refused as a whole,
// with the reason in result.refusal; the tables may be partly changed by then, so the caller must
// pass a copy it can throw away.
bool CFileS57::ApplyUpdateFile(const QString& path, int number, SS57Tables& tables, SS57UpdateResult& result)
{
    auto refuse = [&](const QString& what) {
        result.refusal = what;
        return false;
    };
    CIso8211Reader reader;
    if (!reader.Open(path.toStdString()))
        return refuse(QStringLiteral("it is not a readable ISO 8211 file (%1)").arg(QString::fromStdString(reader.Error())));
    CIso8211Record record;
    bool sawIdentification = false;
    // A record that cannot be applied is skipped and counted; the others of the file still apply.
    auto skip = [&](const CS57Field& id, const std::string& why) {
        // The count is compared before it is raised, so only the first skipped record is described
        // and later ones merely add to the number.
        if (result.skipped++ == 0)
            result.firstSkipped = QStringLiteral("record RCNM=%1 RCID=%2: %3")
                                      .arg(id.Int(0, "RCNM")).arg(id.Int(0, "RCID")).arg(QString::fromStdString(why));
    };
    while (reader.ReadRecord(record)) {
        std::string why;
        if (record.FindField("DSID")) {
            CS57Field dsid(record, "DSID");
            const std::string edition = S57Trim(CIso8211Record::TextValue(dsid.Raw(0, "EDTN")));
            // Text without digits converts to 0, which cannot match because ReadCell counts from
            // 1; such a file is refused.
            const long updn = std::strtol(S57Trim(CIso8211Record::TextValue(dsid.Raw(0, "UPDN"))).c_str(), nullptr, 10);
            if (edition != tables.edition)
                return refuse(QStringLiteral("it belongs to edition %1, the cell is edition %2")
                                  .arg(QString::fromStdString(edition), QString::fromStdString(tables.edition)));
            if (updn != number)
                return refuse(QStringLiteral("it is update number %1 where number %2 was due").arg(updn).arg(number));
            sawIdentification = true;
            tables.updateNumber = number;
            continue;
        }
        // Edition and update number must have been checked before any record may change the
        // tables, so a file that starts with something else is refused at once.
        if (!sawIdentification)
            return refuse(QStringLiteral("its first record is not a data set identification"));
        if (record.FindField("DSPM")) {
            CS57Field dspm(record, "DSPM");
            tables.comf = std::max(1.0, dspm.Float(0, "COMF"));
            tables.somf = std::max(1.0, dspm.Float(0, "SOMF"));
        }
        if (record.FindField("VRID")) {
            if (!ApplyVectorUpdate(record, tables, why))
                skip(CS57Field(record, "VRID"), why);
        } else if (record.FindField("FRID")) {
            if (!ApplyFeatureUpdate(record, tables, why))
                skip(CS57Field(record, "FRID"), why);
        }
    }
    // Damage may show only after many records were applied. It still refuses the whole file, which
    // is why the changes went to a copy.
    if (!reader.Error().empty())
        return refuse(QStringLiteral("it is damaged (%1)").arg(QString::fromStdString(reader.Error())));
    if (!sawIdentification)
        return refuse(QStringLiteral("it holds no data set identification"));
    return true;
}

// The text goes to the log at once and is also kept in m_messages, from which Load later sends it
// to the status bar.
void CFileS57::Report(const QString& text)
{
    m_messages << text;
    WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[S-57] %s", qUtf8Printable(text));
}

// Only a base file that cannot be read gives -1. A refused update still gives 0, with the cell as
// it was after the last update that fitted.
int CFileS57::ReadCell(const QString& path, bool applyUpdates)
{
    if (!ReadBase(path))
        return -1;
    if (!applyUpdates)
        return 0;
    const QString cell = QFileInfo(path).fileName();
    // Updates are looked for from number 1 to 999 and the first missing number ends the search.
    // With updates 1, 2 and 4 present, only 1 and 2 are applied.
    for (int n = 1; n < 1000; ++n) {
        const QString update = FindUpdateFile(path, n);
        if (update.isEmpty())
            break;
        const QString file = QFileInfo(update).fileName();
        // A file refused as a whole (damaged, or not the update due) leaves the tables as they
        // were, so it is applied to a copy; the updates after it build on it and are not applied.
        SS57Tables copy = m_tables;
        SS57UpdateResult result;
        if (!ApplyUpdateFile(update, n, copy, result)) {
            m_refused << update;
            QString text = QStringLiteral("Cell %1: update %2 refused: %3; the cell is kept as it was before this update.")
                               .arg(cell, file, result.refusal);
            // Looks just one number ahead, so the extra sentence appears only when there is a
            // following update that is now left out.
            if (!FindUpdateFile(path, n + 1).isEmpty())
                text += QStringLiteral(" Updates from number %1 on are not applied.").arg(n + 1);
            Report(text);
            break;
        }
        // The copy takes the place of the tables only after the whole file was accepted; skipped
        // records do not prevent this.
        m_tables = std::move(copy);
        m_applied << update;
        m_skippedRecords += result.skipped;
        if (result.skipped > 0)
            Report(QStringLiteral("Cell %1: update %2 applied without %3 record(s) that could not be applied (first %4).")
                       .arg(cell, file)
                       .arg(result.skipped)
                       .arg(result.firstSkipped));
    }
    return 0;
}

// Returns 0 when the cell was read and its features were processed, otherwise -1. Once the first
// progress line is sent, each way out also sends UM_PROGRESS_READY; a new return in between has to
// do the same.
int CFileS57::Load(const QString& path, CLayer* layer, bool applyUpdates)
{
    if (!layer || !layer->shapes || !layer->properties)
        return -1;
    AppServices().NotifyMainFrameText(UM_PROGRESS_LINE, QStringLiteral("Loading S-57 ENC file, please wait..."));
    layer->properties->AddPair(QStringLiteral("STANDARD"), QStringLiteral("S57/S63 ELECTRONIC NAUTICAL CHART FORMAT"));
    const int read = ReadCell(path, applyUpdates);
    // What was skipped or refused of the updates is shown in the status bar long enough to be read.
    for (const QString& text : m_messages)
        AppServices().NotifyMainFrameText(UM_STATUS_NOTICE, text);
    if (read != 0) {
        // The caller tells the user, once, with the file's name.
        layer->loadError = QStringLiteral("Failed to load IHO S-57 or S-63 cell! It cannot be read: %1.").arg(m_error);
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[S-57] The cell [%s] cannot be read: %s", qUtf8Printable(path),
                  qUtf8Printable(m_error));
        AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
        return -1;
    }
    // Written after ReadCell because an update can replace both factors; these are the values the
    // shapes are built with.
    layer->properties->AddFormatted(QStringLiteral("COMF"), "%.16g", m_tables.comf);
    layer->properties->AddFormatted(QStringLiteral("SOMF"), "%.16g", m_tables.somf);
    AppServices().NotifyMainFrameText(UM_PROGRESS_LINE, QStringLiteral("Processing S-57 features, please wait..."));
    BuildFeatures(layer);
    // Without any resolved node the start values are still inside out, and the layer keeps the
    // extent it had.
    if (m_minX <= m_maxX && m_minY <= m_maxY) {
        layer->minX = m_minX;
        layer->minY = m_minY;
        layer->maxX = m_maxX;
        layer->maxY = m_maxY;
    }
    layer->coordinateSystem.datumId = 4326;
    layer->coordinateSystem.gridId = 0;
    AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
    return 0;
}

// Gives the position of a node from the first coordinate of its vector record. When it returns
// false, the outputs are unchanged. With widen false, the position is only looked up and the
// extent stays as it is.
bool CFileS57::GetNodePosition(int rcnm, std::int32_t rcid, double& x, double& y, double& z, bool widen)
{
    const SS57Vector* v = m_tables.FindVector(rcnm, rcid);
    if (!v || v->coords.empty())
        return false;
    x = v->coords[0][0] / m_tables.comf;
    y = v->coords[0][1] / m_tables.comf;
    // z is written only for three-dimensional records, so callers must set it to a starting value
    // themselves.
    if (v->is3d)
        z = v->coords[0][2] / m_tables.somf;
    if (widen) {
        m_minX = std::min(m_minX, x);
        m_minY = std::min(m_minY, y);
        m_maxX = std::max(m_maxX, x);
        m_maxY = std::max(m_maxY, y);
    }
    return true;
}

// Records the feature's identifying numbers first and then its attributes, each under its code as
// a decimal number: code 116 becomes the name "116".
void CFileS57::AddFeatureAttributes(const SS57Feature& f, CShape* shape)
{
    auto* attributes = new CShapeAttributes;
    attributes->AddFormatted(QStringLiteral("RCID"), "%ld", static_cast<long>(f.rcid));
    attributes->AddFormatted(QStringLiteral("RCNM"), "%ld", static_cast<long>(kRcnmFeature));
    attributes->AddFormatted(QStringLiteral("PRIM"), "%ld", static_cast<long>(f.prim));
    attributes->AddFormatted(QStringLiteral("GRUP"), "%ld", static_cast<long>(f.grup));
    attributes->AddFormatted(QStringLiteral("OBJL"), "%ld", static_cast<long>(f.objl));
    attributes->AddFormatted(QStringLiteral("RVER"), "%ld", static_cast<long>(f.rver));
    attributes->AddFormatted(QStringLiteral("RUIN"), "%ld", 1L);
    for (const SS57Attribute& a : f.attributes) {
        if (a.code == 0)
            continue;
        // Text of lexical level 1 is Latin-1; level 0 is plain ASCII.
        const QString value = m_tables.attributeLevel == 1 ? QString::fromLatin1(a.value.data(), static_cast<qsizetype>(a.value.size()))
                                                           : QString::fromUtf8(a.value.data(), static_cast<qsizetype>(a.value.size()));
        attributes->AddPair(QString::number(a.code), value);
    }
    shape->SetAttributes(attributes);
}

// Uses the first spatial pointer only. Null, for a feature without pointers or with one that does
// not resolve, makes BuildFeatures leave the feature out.
CShape* CFileS57::BuildPoint(const SS57Feature& f)
{
    if (f.spatial.empty())
        return nullptr;
    double x = 0, y = 0, z = 0;
    if (!GetNodePosition(f.spatial[0].rcnm, f.spatial[0].rcid, x, y, z))
        return nullptr;
    return new CShapePoint(x, y, z);
}

// Makes one multipoint from all coordinates of a single vector record, each with its own depth.
// The record must be three-dimensional, as the third number is otherwise just a filled-in 0.
CShape* CFileS57::BuildSoundings(const SS57Feature& f)
{
    if (f.spatial.size() != 1 || f.spatial[0].rcnm < 0)
        return nullptr;
    const SS57Vector* v = m_tables.FindVector(f.spatial[0].rcnm, f.spatial[0].rcid);
    if (!v || !v->is3d || v->coords.empty())
        return nullptr;
    auto* shape = new CShapeMultiPoint;
    for (const auto& c : v->coords)
        shape->AddVertex(new CShapeVertex(c[0] / m_tables.comf, c[1] / m_tables.comf, c[2] / m_tables.somf));
    return shape;
}

// Joins the edges of a feature in pointer order. An edge's coordinates exclude its end nodes,
// which come from its pointers: entry 0 is the start and entry 1 the end. An edge from node A to
// node B with points p, q gives A, p, q, B, or B, q, p, A when ornt is 2.
CShape* CFileS57::BuildLine(const SS57Feature& f)
{
    auto* line = new CShapePolyline;
    bool first = true;
    for (const SS57Pointer& p : f.spatial) {
        const SS57Vector* edge = m_tables.FindVector(p.rcnm, p.rcid);
        if (!edge || p.mask == 1)
            continue;
        const bool reverse = p.ornt == 2;
        const std::size_t n = edge->coords.size();
        auto addNode = [&](std::size_t index) {
            if (index >= edge->pointers.size())
                return;
            double x = 0, y = 0, z = 0;
            if (GetNodePosition(edge->pointers[index].rcnm, edge->pointers[index].rcid, x, y, z))
                line->AddVertex(new CShapeVertex(x, y, z));
        };
        // Consecutive edges share a node, which is added once; an edge that does not begin where
        // the line has got to brings its own start node, so that no vertex is lost.
        const std::size_t startIndex = reverse ? 1 : 0;
        // Stays false for a later edge whose start node cannot be found, as there is then nothing
        // to compare or add.
        bool addStart = first;
        if (!first && startIndex < edge->pointers.size() && line->GetVertexCount() > 0) {
            double x = 0, y = 0, z = 0;
            const CShapeVertex* last = line->GetVertex(static_cast<unsigned>(line->GetVertexCount() - 1));
            // Looked up without widening, since this is only a comparison; addNode widens the
            // extent if the node is really added. Exact comparison works for a shared node because
            // both positions come from the same integers and the same divisor.
            if (GetNodePosition(edge->pointers[startIndex].rcnm, edge->pointers[startIndex].rcid, x, y, z, false))
                addStart = x != last->x || y != last->y;
        }
        if (addStart)
            addNode(startIndex);
        // Reached only by edges that were used, so a masked or missing edge at the beginning does
        // not take the first edge's start node away.
        first = false;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& c = edge->coords[reverse ? n - 1 - i : i];
            line->AddVertex(new CShapeVertex(c[0] / m_tables.comf, c[1] / m_tables.comf, 0.0));
        }
        addNode(reverse ? 0 : 1);
    }
    return line;
}

// Turns each edge into a polyline of its own, in stored direction, and lets BuildFromPolylines
// make the polygon from the pieces. Unlike BuildLine, it does not look at ornt, and shared nodes
// are added to each piece.
CShape* CFileS57::BuildArea(const SS57Feature& f)
{
    CShapes pieces;
    for (const SS57Pointer& p : f.spatial) {
        const SS57Vector* edge = m_tables.FindVector(p.rcnm, p.rcid);
        if (!edge || p.mask == 1)
            continue;
        auto* piece = new CShapePolyline;
        double x = 0, y = 0, z = 0;
        // The end nodes of an area's edges are looked up among the connected nodes (120), whatever
        // RCNM the pointer itself gives.
        if (!edge->pointers.empty() && GetNodePosition(120, edge->pointers[0].rcid, x, y, z))
            piece->AddVertex(new CShapeVertex(x, y, 0.0));
        for (const auto& c : edge->coords)
            piece->AddVertex(new CShapeVertex(c[0] / m_tables.comf, c[1] / m_tables.comf, 0.0));
        // The start node may have set z if it was three-dimensional; without the reset, that depth
        // could be carried over to the end node.
        z = 0;
        if (edge->pointers.size() > 1 && GetNodePosition(120, edge->pointers[1].rcid, x, y, z))
            piece->AddVertex(new CShapeVertex(x, y, z));
        pieces.Add(piece);
    }
    auto* polygon = new CShapePolygon;
    polygon->BuildFromPolylines(&pieces);
    return polygon;
}

void CFileS57::BuildFeatures(CLayer* layer)
{
    for (const auto& [rcid, f] : m_tables.features) {
        CShape* shape = nullptr;
        // Soundings are tested before PRIM: as an ordinary point, such a feature would keep just
        // the first of its many positions.
        if (f.objl == kObjlSounding)
            shape = BuildSoundings(f);
        else if (f.prim == 1)
            shape = BuildPoint(f);
        else if (f.prim == 2)
            shape = BuildLine(f);
        else if (f.prim == 3)
            shape = BuildArea(f);
        // Features with any other PRIM, or whose geometry could not be built, add nothing to the
        // layer.
        if (!shape)
            continue;
        AddFeatureAttributes(f, shape);
        layer->shapes->Add(shape);
    }
}
