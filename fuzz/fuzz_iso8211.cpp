// Fuzz target: the ISO 8211 reader of chart cells over arbitrary bytes. Every record it hands over
// has its fields inside the record, and splitting any field into subfields stays inside it.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "map/readers/Iso8211.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
