/*
 * Builds a list of chart cells from XML catalogues through parser callbacks. The start of an
 * element records its name and may set the catalogue kind or begin a cell, text goes into the cell
 * in progress according to both, and the end of the cell appends a copy to the list. Loading adds
 * to what is there, so Clear comes first when a fresh list is wanted. The first/next calls share
 * one index, which allows one walk at a time.
 */
#include "enc/EncProductCatalog.h"

#include <algorithm>

#include "foundation/AppServices.h"

namespace {

bool IsElementCatalogue(const QString& name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

CEncProductCatalog::CEncProductCatalog() = default;
CEncProductCatalog::~CEncProductCatalog() = default;

bool CEncProductCatalog::Load(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Stored before parsing because OnError names the file while the parse is still running.
    m_path = path;
    return Parse(path) == 0;
}

void CEncProductCatalog::Clear()
{
    m_cells.clear();
    m_index = 0;
}

void CEncProductCatalog::SortByDescription()
{
    // Equal descriptions keep their order. Sorting moves the cells within the vector, so a pointer
    // obtained earlier may then show a different cell.
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const CEncCatalogCell& a, const CEncCatalogCell& b) { return a.description < b.description; });
}

void CEncProductCatalog::SetFilter(const QString& text)
{
    // Only the flag changes. The walk still returns cells that do not match, so callers have to
    // test it.
    for (CEncCatalogCell& cell : m_cells)
        cell.match = text.isEmpty() || cell.description.contains(text, Qt::CaseInsensitive) ||
                             cell.name.contains(text, Qt::CaseInsensitive)
                         ? 1
                         : 0;
}

CEncCatalogCell* CEncProductCatalog::GetFirstCell()
{
    m_index = 0;
    return m_cells.empty() ? nullptr : &m_cells[0];
}

CEncCatalogCell* CEncProductCatalog::GetNextCell()
{
    // Adding to the index avoids size() - 1, which would wrap on an empty list. At the end the
    // index stays on the last cell, so further calls keep returning null.
    if (m_index + 1 >= m_cells.size())
        return nullptr;
    return &m_cells[++m_index];
}

void CEncProductCatalog::OnStartElement(const QString& name, SaxAttributes)
{
    // OnEndElement sets m_element too, so this is the last name opened or closed before the new
    // element.
    m_previous = m_element;
    m_element = name;
    if (IsElementCatalogue(name, "IENCU37ProductCatalog"))
        m_kind = 1;
    else if (IsElementCatalogue(name, "EncProductCatalog"))
        m_kind = 2;
    else if (IsElementCatalogue(name, "cell")) {
        // A fresh cell keeps fields of the preceding one from leaking into entries that lack them.
        m_cell = CEncCatalogCell();
        m_cell.kind = m_kind;
    }
}

void CEncProductCatalog::OnCharacters(const QString& text)
{
    if (m_kind == 2) {
        if (IsElementCatalogue(m_element, "name"))
            m_cell.name = text;
        else if (IsElementCatalogue(m_element, "lname"))
            m_cell.description = text;
        else if (IsElementCatalogue(m_element, "zipfile_location"))
            m_cell.location = text;
    } else if (m_kind == 1) {
        if (IsElementCatalogue(m_element, "name"))
            m_cell.name = text;
        else if (IsElementCatalogue(m_element, "location")) {
            // Accepts a location that directly follows an s57_file tag. After any other tag
            // m_previous differs and the address is ignored.
            if (IsElementCatalogue(m_previous, "s57_file"))
                m_cell.location += text;
        } else if (IsElementCatalogue(m_element, "begin"))
            m_cell.begin = text;
        else if (IsElementCatalogue(m_element, "end"))
            m_cell.end = text;
        else if (IsElementCatalogue(m_element, "from"))
            m_cell.from = text;
        else if (IsElementCatalogue(m_element, "to"))
            m_cell.to = text;
        else if (IsElementCatalogue(m_element, "river_name"))
            m_cell.riverName = text;
    }
}

void CEncProductCatalog::OnEndElement(const QString& name)
{
    m_element = name;
    if (!IsElementCatalogue(name, "cell"))
        return;
    // River "R", from "A", to "B", miles "0" and "10" give "R A to B (0.0 - 10.0 miles)"; the ".0"
    // is literal text.
    if (m_cell.description.isEmpty())
        m_cell.description = QStringLiteral("%1 %2 to %3 (%4.0 - %5.0 miles)")
                                 .arg(m_cell.riverName, m_cell.from, m_cell.to, m_cell.begin, m_cell.end);
    m_cells.push_back(m_cell);
}

void CEncProductCatalog::OnError(const QString& message, int line, int column, int code)
{
    AppServices().ReportError(LOG_ERROR | 0x8, code,
                              FormatText("ErrorCode = 0x%08X, Line = %ld, Column = %ld [%s] in [%s]",
                                         static_cast<unsigned>(code), static_cast<long>(line),
                                         static_cast<long>(column), qUtf8Printable(message), qUtf8Printable(m_path)));
}
