/*
 * Fills two maps keyed by acronym, one of attributes and one of object classes, from the parser's
 * element and text callbacks, and finds records by acronym or by code. The start of a record
 * element makes a pending record, another start element sets the field the next text goes to, and
 * the end of the record element moves the record into its map. Text that arrives without a pending
 * record or an expected field is dropped.
 */
#include "enc/S57Catalogues.h"

#include <cwchar>

namespace {

bool IsElementS57(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Leading integer of the text as wcstol/wcstoul read it (base 10, blanks and sign allowed).
long ReadLongS57(const QString& text)
{
    const std::wstring w = text.toStdWString();
    return std::wcstol(w.c_str(), nullptr, 10);
}

// A minus sign wraps here: "-1" becomes the largest unsigned long, and 65535 once cast to a 16-bit
// code.
unsigned long ReadULongS57(const QString& text)
{
    const std::wstring w = text.toStdWString();
    return std::wcstoul(w.c_str(), nullptr, 10);
}

// Empty text gives the fallback; the callers pass the field's present value, so an empty element
// leaves it unchanged.
char FirstByteS57(const QString& text, char fallback)
{
    const QByteArray a = text.toUtf8();
    return a.isEmpty() ? fallback : a[0];
}

} // namespace

// ---- attributes ----

const CS57Attribute* CS57Attributes::Find(const char* acronym) const
{
    if (!acronym)
        return nullptr;
    const auto it = m_map.find(acronym);
    return it == m_map.end() ? nullptr : it->second.get();
}

const CS57Attribute* CS57Attributes::FindCode(uint16_t code) const
{
    // The map is ordered by acronym, so a code needs a full walk; if two records share it, the one
    // with the lower acronym is returned.
    for (const auto& [acronym, record] : m_map)
        if (record->code == code)
            return record.get();
    return nullptr;
}

void CS57Attributes::OnStartElement(const QString& name, SaxAttributes)
{
    if (IsElementS57(name, "Attribute"))
        m_record = std::make_unique<CS57Attribute>();
    else
        m_expected = name;
}

void CS57Attributes::OnEndElement(const QString& name)
{
    // Emptied at every end element, so that blanks between two fields are not taken for the value
    // of the field just closed.
    m_expected.clear();
    if (!IsElementS57(name, "Attribute") || !m_record)
        return;
    // The key is copied first because the record is moved in the same call. For a known acronym
    // try_emplace does not take the record, and the reset below deletes it.
    const std::string key = m_record->acronym;
    m_map.try_emplace(key, std::move(m_record));
    m_record.reset();
}

void CS57Attributes::OnCharacters(const QString& text)
{
    // Text replaces the field rather than adding to it, so a field's text has to come in one call.
    if (!m_record || m_expected.isEmpty())
        return;
    if (IsElementS57(m_expected, "Name"))
        m_record->acronym = text.toStdString();
    else if (IsElementS57(m_expected, "Description"))
        m_record->description = text.toStdString();
    else if (IsElementS57(m_expected, "Id"))
        m_record->code = static_cast<uint16_t>(ReadULongS57(text));
    else if (IsElementS57(m_expected, "Type"))
        m_record->type = FirstByteS57(text, m_record->type);
    else if (IsElementS57(m_expected, "Class"))
        m_record->attributeClass = FirstByteS57(text, m_record->attributeClass);
}

// ---- object classes ----

int CS57Classes::Load(const QString& path)
{
    // The pending record and field name go too, as a parse that stopped inside a record can leave
    // them set.
    m_map.clear();
    m_record.reset();
    m_expected.clear();
    return ParseCatalogue(path);
}

const int32_t* CS57Classes::Find(const char* acronym) const
{
    if (!acronym)
        return nullptr;
    const auto it = m_map.find(acronym);
    // Points into the stored record, so the pointer holds until the next Load clears the map.
    return it == m_map.end() ? nullptr : &it->second->code;
}

const CS57Class* CS57Classes::FindCode(int32_t code) const
{
    for (const auto& [acronym, record] : m_map)
        if (record->code == code)
            return record.get();
    return nullptr;
}

void CS57Classes::OnStartElement(const QString& name, SaxAttributes)
{
    if (IsElementS57(name, "Class"))
        m_record = std::make_unique<CS57Class>();
    else
        m_expected = name;
}

void CS57Classes::OnEndElement(const QString& name)
{
    m_expected.clear();
    if (!IsElementS57(name, "Class") || !m_record)
        return;
    const std::string key = m_record->acronym;
    m_map.try_emplace(key, std::move(m_record));
    m_record.reset();
}

void CS57Classes::OnCharacters(const QString& text)
{
    if (!m_record || m_expected.isEmpty())
        return;
    if (IsElementS57(m_expected, "Name"))
        m_record->acronym = text.toStdString();
    else if (IsElementS57(m_expected, "Description"))
        m_record->description = text.toStdString();
    else if (IsElementS57(m_expected, "Id"))
        m_record->code = static_cast<int32_t>(ReadLongS57(text));
}
