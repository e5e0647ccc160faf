// Fuzz target: the ISO 8211 reader of chart cells over arbitrary bytes. Every record it hands over
// has its fields inside the record, and splitting any field into subfields stays inside it. The
// same bytes go through the exchange set catalogue reader: every base cell it lists is a relative
// path that stays inside the catalogue's folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "enc/EncExchangeCatalog.h"
#include "map/readers/Iso8211.h"

namespace {

void FuzzExchangeCatalog(const uint8_t* data, size_t size)
{
    CEncExchangeCatalog catalogue;
    const bool read = catalogue.ReadMemory(data, size);
    BV_FUZZ_CHECK(read == catalogue.Error().empty());
    std::vector<std::string> refused;
    const std::vector<std::string> cells = catalogue.BaseCells(&refused);
    BV_FUZZ_CHECK(cells.size() + refused.size() <= catalogue.Files().size());
    for (const std::string& cell : cells) {
        BV_FUZZ_CHECK(!cell.empty() && cell.front() != '/');
        BV_FUZZ_CHECK(cell.find('\\') == std::string::npos);
        BV_FUZZ_CHECK(cell.size() >= 4 && cell.compare(cell.size() - 4, 4, ".000") == 0);
        BV_FUZZ_CHECK(CEncExchangeCatalog::NormalisePath(cell) == cell);
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = cell.find('/', start);
            const std::string part = cell.substr(start, end == std::string::npos ? std::string::npos : end - start);
            BV_FUZZ_CHECK(!part.empty() && part != "." && part != "..");
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    for (const std::string& file : refused)
        BV_FUZZ_CHECK(CEncExchangeCatalog::NormalisePath(file).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzExchangeCatalog(data, size);

    CIso8211Reader reader;
    if (!reader.OpenMemory(data, size)) {
        BV_FUZZ_CHECK(!reader.Error().empty());
        return 0;
    }
    CIso8211Record record;
    std::vector<std::vector<CIso8211Value>> rows;
    int records = 0;
    while (reader.ReadRecord(record)) {
        BV_FUZZ_CHECK(reader.Position() <= size);
        for (const CIso8211Field& field : record.Fields()) {
            BV_FUZZ_CHECK(field.defn != nullptr);
            const uint8_t* begin = record.Data(field);
            record.Split(field, rows);
            for (const auto& row : rows) {
                BV_FUZZ_CHECK(row.size() == field.defn->subfields.size());
                for (std::size_t i = 0; i < row.size(); ++i) {
                    BV_FUZZ_CHECK(row[i].data >= begin && row[i].data + row[i].size <= begin + field.size);
                    (void)CIso8211Record::IntValue(field.defn->subfields[i], row[i]);
                    (void)CIso8211Record::FloatValue(field.defn->subfields[i], row[i]);
                }
            }
        }
        ++records;
    }
    BV_FUZZ_CHECK(records >= 0);
    return 0;
}
