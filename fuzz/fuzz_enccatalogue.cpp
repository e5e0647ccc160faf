// Fuzz target: the chart product catalogue reader from arbitrary bytes, read twice into one list
// (as the downloader reads its two files). Whatever is read sorts by description and is found
// again by its own name through the filter.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "enc/EncProductCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("ENCProdCat.xml", data, size);
    CEncProductCatalog catalogue;
    const bool first = catalogue.Load(path);
    const int once = catalogue.GetCellCount();
    const bool second = catalogue.Load(path);
    BV_FUZZ_CHECK(first == second);
    BV_FUZZ_CHECK(catalogue.GetCellCount() == 2 * once);

    catalogue.SortByDescription();
    const CEncCatalogCell* previous = nullptr;
    int walked = 0;
    for (CEncCatalogCell* cell = catalogue.GetFirstCell(); cell; cell = catalogue.GetNextCell(), ++walked) {
        BV_FUZZ_CHECK(cell->kind >= 0 && cell->kind <= 2);
        BV_FUZZ_CHECK(cell->match == 1);
        BV_FUZZ_CHECK(!cell->description.isEmpty());
        BV_FUZZ_CHECK(cell->zipPath.isEmpty());
        BV_FUZZ_CHECK(!previous || !(cell->description < previous->description));
        previous = cell;
    }
    BV_FUZZ_CHECK(walked == catalogue.GetCellCount());

    if (CEncCatalogCell* cell = catalogue.GetFirstCell(); cell && !cell->name.isEmpty()) {
        const QString name = cell->name;
        catalogue.SetFilter(name);
        BV_FUZZ_CHECK(catalogue.GetFirstCell()->match == 1);
        catalogue.SetFilter(QString());
        for (CEncCatalogCell* c = catalogue.GetFirstCell(); c; c = catalogue.GetNextCell())
            BV_FUZZ_CHECK(c->match == 1);
    }
    catalogue.Clear();
    BV_FUZZ_CHECK(catalogue.GetFirstCell() == nullptr);
    return 0;
}
