/*
 * Builds five tables of drawing entries from the look-up file and picks the entry for a feature.
 * Class and attribute catalogues are loaded first, because the callbacks turn acronyms into codes
 * while the look-up file is being parsed. A finished entry moves into the table of its letter, in
 * file order, and that order decides which one wins. For a feature, the geometry chooses the
 * table, the "OBJL" value gives the class code, and the entries are tried one after another.
 */
#include "enc/S57LookUpTables.h"

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "enc/PresLib.h"
#include "foundation/HelperFiles.h"

#include <cstdio>
#include <cwchar>

namespace {

bool IsElementLut(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// One condition "code=value": the code and the value up to the first blank (at most 256
// characters); false when it does not have that form.
bool SplitCondition(const std::string& condition, long* code, std::string* value)
{
    // "87= 4,5 x" gives code 87 and value "4,5": blanks after the '=' are skipped and the value
    // ends at the next one. "87 =4" fails, since the '=' must follow the number directly. "87="
    // succeeds with an empty value.
    char* end = nullptr;
    const long c = std::strtol(condition.c_str(), &end, 10);
    if (end == condition.c_str() || *end != '=')
        return false;
    const char* v = end + 1;
    while (*v == ' ' || *v == '\t' || *v == '\n' || *v == '\r' || *v == '\f' || *v == '\v')
        ++v;
    const char* e = v;
    while (*e && *e != ' ' && *e != '\t' && *e != '\n' && *e != '\r' && *e != '\f' && *e != '\v' && e - v < 256)
        ++e;
    *code = c;
    value->assign(v, static_cast<size_t>(e - v));
    return true;
}

} // namespace

const CS57LookUpEntry* CS57LookUpTable::Find(long classCode, const CShapeAttributes* attributes) const
{
    std::string value;
    for (const auto& entry : m_entries) {
        if (entry->classCode != classCode)
            continue;
        // An entry without conditions matches at once and hides the later ones of its class, so it
        // serves as the default only when it stands after the specific ones.
        if (entry->conditions.empty())
            return entry.get();
        // Without attributes no condition can hold, but a later entry without conditions may still
        // match.
        if (!attributes)
            continue;
        bool all = true;
        for (const std::string& condition : entry->conditions) {
            long code = 0;
            // A condition without a value matches nothing (the sscanf reading would fail on it).
            if (!SplitCondition(condition, &code, &value) || value.empty()) {
                all = false;
                break;
            }
            // The attribute must be present and its whole value equal, apart from case: "87=4"
            // does not match a value of "4,5".
            const CShapeAttribute* pair = attributes->FindByNumber(code);
            if (!pair || pair->value.compare(QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())),
                                             Qt::CaseInsensitive) != 0) {
                all = false;
                break;
            }
        }
        if (all)
            return entry.get();
    }
    return nullptr;
}

const CS57LookUpEntry* CS57LookUpTable::Find(const CShape* feature) const
{
    if (!feature)
        return nullptr;
    const CShapeAttributes* attributes = feature->GetAttributes();
    // Class codes of entries are unsigned 16-bit values, so -1 equals none of them and a feature
    // without "OBJL" finds nothing.
    long classCode = -1;
    if (attributes)
        if (const CShapeAttribute* objl = attributes->Find(QStringLiteral("OBJL")))
            classCode = objl->value.toLong();
    return Find(classCode, attributes);
}

int CS57LookUpTables::Load(const QString& path, const QString& folder)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const auto file = [&dir](const QString& name) { return dir.isEmpty() ? PresLibFile(name) : dir + name; };
    // Both catalogues must be complete before ParseCatalogue runs, because OnCharacters looks up
    // class and attribute codes in them.
    if (m_classes.Load(file(QStringLiteral("S57ObjectClasses.xml"))) != 0)
        return Fail(m_classes.Error());
    if (m_attributes.Load(file(QStringLiteral("S57Attributes.xml"))) != 0)
        return Fail(m_attributes.Error());
    return ParseCatalogue(path);
}

const CS57LookUpTable* CS57LookUpTables::Table(char letter) const
{
    // The cast only lets both callers share one switch; TableOf changes nothing, and the result is
    // const again.
    return const_cast<CS57LookUpTables*>(this)->TableOf(letter);
}

CS57LookUpTable* CS57LookUpTables::TableOf(char letter)
{
    switch (letter) {
    case 'L': return &m_simplified;
    case 'R': return &m_paperChart;
    case 'S': return &m_lines;
    case 'N': return &m_plain;
    case 'O': return &m_symbolized;
    default: return nullptr;
    }
}

const CS57LookUpEntry* CS57LookUpTables::Find(const CShape* feature, int geometryOffset, bool simplified) const
{
    const CS57LookUpTable* table = nullptr;
    switch (geometryOffset) {
    case kArea: table = &m_symbolized; break;
    case kLine: table = &m_lines; break;
    // The simplified flag matters for points alone; areas and lines have one table each.
    case kPoint: table = simplified ? &m_simplified : &m_paperChart; break;
    default: return nullptr;
    }
    return table->Find(feature);
}

void CS57LookUpTables::OnStartElement(const QString& name, SaxAttributes)
{
    if (IsElementLut(name, "Item"))
        m_entry = std::make_unique<CS57LookUpEntry>();
    else
        m_expected = name;
}

void CS57LookUpTables::OnEndElement(const QString& name)
{
    m_expected.clear();
    if (!IsElementLut(name, "Item") || !m_entry)
        return;
    // An entry whose letter names no table is not moved, and the reset below deletes it.
    if (CS57LookUpTable* table = TableOf(m_entry->table))
        table->Add(std::move(m_entry));
    m_entry.reset();
}

void CS57LookUpTables::OnCharacters(const QString& text)
{
    if (!m_entry || m_expected.isEmpty())
        return;
    if (IsElementLut(m_expected, "Table")) {
        // The fifth character is the letter: "PLAIN" gives 'N' and "LINES" gives 'S'. A shorter
        // name leaves the letter 0, so the entry is dropped at its end.
        const QByteArray t = text.toLatin1();
        if (t.size() > 4)
            m_entry->table = t[4];
    } else if (IsElementLut(m_expected, "Class")) {
        if (const int32_t* code = m_classes.Find(text.toStdString().c_str()))
            m_entry->classCode = static_cast<uint16_t>(*code);
    } else if (IsElementLut(m_expected, "DisplayPrio")) {
        const std::wstring w = text.toStdWString();
        m_entry->priority = static_cast<uint16_t>(std::wcstoul(w.c_str(), nullptr, 10));
    } else if (IsElementLut(m_expected, "Instructions")) {
        m_entry->instructions = text.toLatin1().toStdString();
    } else if (IsElementLut(m_expected, "Attribute")) {
        const std::string condition = text.toLatin1().toStdString();
        if (condition.size() < 6)
            return;
        // The acronym is the first six characters and the value follows without an '='. If DRVAL1
        // has code 87, "DRVAL10" is stored as "87=0". Text that is too short or has an unknown
        // acronym adds no condition.
        const CS57Attribute* attribute = m_attributes.Find(condition.substr(0, 6).c_str());
        if (!attribute)
            return;
        char code[16];
        std::snprintf(code, sizeof code, "%ld=", static_cast<long>(attribute->code));
        m_entry->conditions.push_back(code + condition.substr(6));
    }
}
