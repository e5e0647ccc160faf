#pragma once
// The catalogue of an ENC exchange set (CATALOG.031, kept in ENC_ROOT): an ISO 8211 file with one
// CATD record per file of the set, whose FILE subfield holds the file's path relative to the
// catalogue's folder, with "\" or "/" between folder names ("GB100001\GB100001.000").
// Plain C++ with no Qt, so it can be built alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CEncExchangeCatalog {
public:
    // Reads the catalogue's file list. False with Error() set when the file is no ISO 8211 file,
    // describes no CATD field with a FILE subfield, or breaks off inside a record (the files
    // listed before the fault are kept).
    bool Read(const std::string& path);
    // The same over bytes held by the caller.
    bool ReadMemory(const std::uint8_t* data, std::size_t size);

    // Every FILE value in catalogue order, as written (trailing spaces cut off).
    const std::vector<std::string>& Files() const { return m_files; }
    // The base cells (".000") in catalogue order, each once, as relative paths with "/"
    // separators. A listed cell whose path would leave the catalogue's folder goes to 'refused'
    // (as written) instead.
    std::vector<std::string> BaseCells(std::vector<std::string>* refused = nullptr) const;
    const std::string& Error() const { return m_error; }

    // A FILE value as a relative path with "/" separators and no "." parts; empty when it is
    // empty, absolute, holds a ':' (a drive) or a control character, or climbs out with "..".
    static std::string NormalisePath(std::string_view file);

private:
    template <class Open>
    bool ReadWith(Open open);

    std::vector<std::string> m_files;
    std::string m_error;
};
