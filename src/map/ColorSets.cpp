/*
 * Owns the list of colour sets and moves it to and from XML. Load points m_loaded at a local
 * vector and runs Parse, whose callbacks build one set at a time in m_reading and pass each
 * finished one to that vector; m_sets is replaced only after the parse succeeded. Save writes the
 * list with the same element and attribute names. GetColorSet and AddColorSet exchange the same
 * data as plain records. GetFirst and GetNext share m_cursor, so only one walk can run at a time.
 */
#include "map/ColorSets.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

// The C library's reading of a number at the start of a text (0 when none), C locale.
double LeadingDouble(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

long LeadingLong(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A pair of characters as strtol reads it in base 16: leading digits only.
uint32_t HexPair(QChar a, QChar b)
{
    // A bad first character voids the pair, a bad second one only shortens it: "1A" gives 26, "5G"
    // gives 5 and "G5" gives 0.
    const int hi = HexDigit(a);
    if (hi < 0)
        return 0;
    const int lo = HexDigit(b);
    return lo < 0 ? static_cast<uint32_t>(hi) : static_cast<uint32_t>(hi * 16 + lo);
}

// Written whole whatever its size (a fixed buffer once cut long numbers and wrote another value).
QString Number3(double value)
{
    // Rounds to three decimals: a bound of 12.34567 is saved as 12.346 and comes back from the
    // file as that.
    return FormatText("%3.3f", value);
}

} // namespace

uint32_t ParseColorValue(const QString& text)
{
    if (text.size() != 6)
        return 0;
    // Red ends up in the low byte: "FF8000" gives r = 255, g = 128, b = 0 and so 0x000080FF.
    const uint32_t r = HexPair(text[0], text[1]) & 0xFF;
    const uint32_t g = HexPair(text[2], text[3]) & 0xFF;
    const uint32_t b = HexPair(text[4], text[5]) & 0xFF;
    return r | (g << 8) | (b << 16);
}

CColorSets::CColorSets() = default;

CColorSets::~CColorSets()
{
    RemoveAll();
    delete m_reading;
}

void CColorSets::Add(CColorSet* set)
{
    if (!set)
        return;
    // The flags are cleared before the new set joins the list, so it keeps its own. An unselected
    // newcomer leaves the current selection alone.
    if (set->selected)
        for (CColorSet* s : m_sets)
            s->selected = false;
    m_sets.push_back(set);
}

void CColorSets::Remove(CColorSet* set)
{
    if (!set)
        return;
    // An unchanged end means the set is not in this list, and then it is not destroyed either.
    // Otherwise every occurrence is erased before the single delete, so a set listed twice is
    // destroyed once.
    const auto end = std::remove(m_sets.begin(), m_sets.end(), set);
    if (end == m_sets.end())
        return;
    m_sets.erase(end, m_sets.end());
    delete set;
}

void CColorSets::RemoveAll()
{
    for (CColorSet* s : m_sets)
        delete s;
    m_sets.clear();
    m_cursor = 0;
}

CColorSet* CColorSets::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_sets[static_cast<size_t>(index)] : nullptr;
}

CColorSet* CColorSets::GetFirst()
{
    if (m_sets.empty()) {
        m_cursor = 0;
        return nullptr;
    }
    m_cursor = 1;
    return m_sets.front();
}

CColorSet* CColorSets::GetNext()
{
    if (m_cursor >= m_sets.size())
        return nullptr;
    return m_sets[m_cursor++];
}

CColorSet* CColorSets::GetSelected() const
{
    for (CColorSet* s : m_sets)
        if (s->selected)
            return s;
    return nullptr;
}

void CColorSets::Select(const CColorSet* set)
{
    for (CColorSet* s : m_sets)
        s->selected = (s == set);
}

int CColorSets::Load(const QString& path)
{
    std::vector<CColorSet*> loaded;
    // A non-null m_loaded also switches the element callbacks on. It points to a local vector, so
    // it is cleared as soon as Parse returns.
    m_loaded = &loaded;
    delete m_reading;
    m_reading = nullptr;
    m_parseError.clear();
    m_loadError.clear();
    const int result = Parse(path);
    m_loaded = nullptr;
    delete m_reading;   // a set whose end tag never came
    m_reading = nullptr;
    if (result != 0) {
        // These sets never reached m_sets, so nothing else would destroy them.
        for (CColorSet* s : loaded)
            delete s;
        if (m_parseError.isEmpty()) {
            // Not read at all: no parse error was reported.
            QFile file(path);
            m_parseError = !QFileInfo::exists(path)          ? QStringLiteral("the file does not exist")
                           : !file.open(QIODevice::ReadOnly) ? file.errorString()
                                                             : QStringLiteral("the file cannot be read");
        }
        m_loadError = QStringLiteral("Colour sets not imported from [%1]: %2; the sets are kept.").arg(path, m_parseError);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Colors] ") + m_loadError);
        return -1;
    }
    // The old sets must be destroyed before their pointers are overwritten. This also rewinds the
    // cursor, and pointers to former sets are invalid from here on.
    RemoveAll();
    m_sets = std::move(loaded);
    return 0;
}

void CColorSets::OnStartElement(const QString& name, SaxAttributes a)
{
    if (!m_loaded)
        return;
    if (name.compare(QLatin1String("colorset"), Qt::CaseInsensitive) == 0) {
        // A set still open when the next one starts is dropped, as only OnEndElement hands a set
        // over.
        delete m_reading;
        m_reading = new CColorSet;
        m_reading->name = a.value(QStringLiteral("name"));
        // Any non-zero leading number selects the set; text without one, such as "yes", reads as
        // 0.
        m_reading->selected = LeadingLong(a.value(QStringLiteral("selected"))) != 0;
    } else if (name.compare(QLatin1String("color"), Qt::CaseInsensitive) == 0 && m_reading) {
        // AddRange stores a copy, so a local range is enough. A colour element outside a set is
        // skipped by the condition above.
        CColorRange range;
        range.lower = LeadingDouble(a.value(QStringLiteral("lower")));
        range.upper = LeadingDouble(a.value(QStringLiteral("upper")));
        range.colour = ParseColorValue(a.value(QStringLiteral("value")));
        m_reading->AddRange(&range);
    }
}

void CColorSets::OnEndElement(const QString& name)
{
    if (!m_loaded)
        return;
    if (name.compare(QLatin1String("colorset"), Qt::CaseInsensitive) == 0 && m_reading) {
        // Ownership passes to the vector. Clearing m_reading keeps Load from deleting the same set
        // again.
        m_loaded->push_back(m_reading);
        m_reading = nullptr;
    }
}

void CColorSets::OnError(const QString& message, int line, int column, int)
{
    // The first error is where the reading stopped.
    if (!m_parseError.isEmpty())
        return;
    m_parseError = ErrorPlace(message, line, column);
}

int CColorSets::Save(const QString& path)
{
    m_saveError.clear();
    // Asked before anything is opened, so that the failure message describes the state the caller
    // started from.
    const bool hadOld = QFileInfo::exists(path);
    // Shared by both failure exits: it composes m_saveError, logs it and supplies the -1 that Save
    // returns.
    const auto fail = [&] {
        m_saveError = QStringLiteral("Colour sets cannot be saved to [%1]: %2; %3.")
                          .arg(path, WriteError().isEmpty() ? QStringLiteral("the file cannot be written") : WriteError(),
                               hadOld ? QStringLiteral("the file there before is left as it was")
                                      : QStringLiteral("nothing was written"));
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Colors] ") + m_saveError);
        return -1;
    };
    ResetIndent();
    // The whole-file writer replaces the file only once every byte is on disk.
    if (OpenFile(path) != 0)
        return fail();
    WriteDeclaration(QStringLiteral("UTF-8"));
    WriteStartElement(QStringLiteral("colorsets"));
    for (const CColorSet* s : m_sets) {
        SaxAttributes set;
        set.insert(QStringLiteral("name"), s->name);
        set.insert(QStringLiteral("selected"), s->selected ? QStringLiteral("1") : QStringLiteral("0"));
        WriteStartElementAttributes(QStringLiteral("colorset"), set);
        for (int i = 0; i < s->GetRangeCount(); ++i) {
            const CColorRange* r = s->GetRangeAt(i);
            char value[16];
            // Takes the low byte first, the reverse of ParseColorValue: 0x000080FF is written as
            // "FF8000".
            std::snprintf(value, sizeof value, "%02X%02X%02X", r->colour & 0xFF, (r->colour >> 8) & 0xFF,
                          (r->colour >> 16) & 0xFF);
            SaxAttributes range;
            range.insert(QStringLiteral("lower"), Number3(r->lower));
            range.insert(QStringLiteral("upper"), Number3(r->upper));
            range.insert(QStringLiteral("value"), QString::fromLatin1(value));
            WriteElementAttributes(QStringLiteral("color"), range, "%s", "");
        }
        WriteEndElement(QStringLiteral("colorset"));
    }
    WriteEndElement(QStringLiteral("colorsets"));
    // Opening successfully is not enough: the result of closing decides whether the save counts.
    if (CloseFile() != 0)
        return fail();
    return 0;
}

SColorSetRecord CColorSets::GetColorSet(int index) const
{
    // An index outside the list returns this default record. Otherwise the ranges are copied by
    // value, so the record does not depend on the set's lifetime.
    SColorSetRecord record;
    const CColorSet* s = GetAt(index);
    if (!s)
        return record;
    record.name = s->name;
    record.selected = s->selected;
    for (int i = 0; i < s->GetRangeCount(); ++i) {
        const CColorRange* r = s->GetRangeAt(i);
        record.ranges.push_back(SColorRange{r->lower, r->upper, r->colour});
    }
    return record;
}

void CColorSets::AddColorSet(const SColorSetRecord& record)
{
    auto* set = new CColorSet;
    set->name = record.name;
    set->selected = record.selected;
    for (const SColorRange& r : record.ranges) {
        CColorRange range{r.lower, r.upper, r.color};
        set->AddRange(&range);
    }
    // Going through Add hands over ownership and keeps the selection rule: a selected record
    // clears the flags of the sets already listed.
    Add(set);
}
