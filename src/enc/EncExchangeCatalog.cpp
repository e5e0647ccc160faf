/*
 * Gathers the file names listed in an exchange set catalogue and picks the base cells out of them.
 * Read and ReadMemory differ only in how they open the reader, and both leave the rest to
 * ReadWith, which replaces the previous list and error text. BaseCells then works on the stored
 * list and passes each candidate through NormalisePath before returning it.
 */
#include "enc/EncExchangeCatalog.h"

#include <algorithm>

#include "map/readers/Iso8211.h"

std::string CEncExchangeCatalog::NormalisePath(std::string_view file)
{
    if (file.empty() || file.front() == '/' || file.front() == '\\')
        return {};
    if (file.find(':') != std::string_view::npos)  // a drive or a stream name
        return {};
    std::string out;
    std::size_t start = 0;
    // The "<=" allows a last pass with start at the end of the text, which yields an empty part
    // and is dropped. ".\A\\B.000" becomes "A/B.000".
    while (start <= file.size()) {
        std::size_t end = start;
        while (end < file.size() && file[end] != '/' && file[end] != '\\')
            ++end;
        const std::string_view part = file.substr(start, end - start);
        if (part == "..")
            return {};
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would
        // pass for control characters.
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return {};
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

template <class Open>
bool CEncExchangeCatalog::ReadWith(Open open)
{
    m_files.clear();
    m_error.clear();
    CIso8211Reader reader;
    if (!open(reader)) {
        m_error = reader.Error();
        return false;
    }
    const CIso8211FieldDefn* catd = reader.FindFieldDefn("CATD");
    const int fileIndex = catd ? catd->FindSubfield("FILE") : -1;
    if (fileIndex < 0) {
        m_error = "the file describes no catalogue directory (CATD) field with a FILE subfield";
        return false;
    }
    CIso8211Record record;
    std::vector<std::vector<CIso8211Value>> rows;
    while (reader.ReadRecord(record)) {
        // A record may repeat the field and a field may hold several rows, so both levels are
        // walked.
        for (int i = 0; const CIso8211Field* field = record.FindField("CATD", i); ++i) {
            record.Split(*field, rows);
            for (const std::vector<CIso8211Value>& row : rows) {
                if (static_cast<std::size_t>(fileIndex) >= row.size())
                    continue;
                std::string text = CIso8211Record::TextValue(row[static_cast<std::size_t>(fileIndex)]);
                while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
                    text.pop_back();
                if (!text.empty())
                    m_files.push_back(std::move(text));
            }
        }
    }
    // ReadRecord returns false at the end as well as on a fault, and only the error text tells
    // them apart.
    m_error = reader.Error();
    return m_error.empty();
}

bool CEncExchangeCatalog::Read(const std::string& path)
{
    return ReadWith([&](CIso8211Reader& reader) { return reader.Open(path); });
}

bool CEncExchangeCatalog::ReadMemory(const std::uint8_t* data, std::size_t size)
{
    return ReadWith([&](CIso8211Reader& reader) { return reader.OpenMemory(data, size); });
}

std::vector<std::string> CEncExchangeCatalog::BaseCells(std::vector<std::string>* refused) const
{
    std::vector<std::string> cells;
    if (refused)
        refused->clear();
    for (const std::string& file : m_files) {
        // The length test comes first because size() - 4 would wrap for a shorter name.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".000") != 0)
            continue;
        std::string path = NormalisePath(file);
        // Duplicates are compared in normalised form, so "A\A.000" and "A/A.000" give one cell.
        // Refused names are not checked for repeats.
        if (path.empty()) {
            if (refused)
                refused->push_back(file);
        } else if (std::find(cells.begin(), cells.end(), path) == cells.end()) {
            cells.push_back(std::move(path));
        }
    }
    return cells;
}
