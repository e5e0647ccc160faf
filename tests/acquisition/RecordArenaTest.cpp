// Records carved out of the blocks of a load: they outlive the load, are deleted on any thread,
// and their blocks go back to the system with the last of them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RawFileTestSupport.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/RecordArena.h"

namespace {

std::vector<CRawData*> MakeDepths(int count)
{
    std::vector<CRawData*> made;
    for (int i = 0; i < count; ++i) {
        auto* r = new CRawDataDepth;
        r->time = i;
        r->depthLo = i * 0.5;
        made.push_back(r);
    }
    return made;
}

bool Aligned16(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

} // namespace

TEST(RecordArena, RecordsOutliveTheArenaAndTheLastOneGivesTheBlocksBack)
{
    const std::size_t before = CRecordArena::LiveBlocks();
    std::vector<CRawData*> made;
    CRawDataTrace* trace = nullptr;
    CRawDataAnnotation* note = nullptr;
    {
        CRecordArena arena(0);
        made = MakeDepths(5000);   // several of the smallest blocks
        trace = new CRawDataTrace;
        trace->SetText(std::string(3000, 'x').c_str());
        note = new CRawDataAnnotation;
        note->label = QStringLiteral("Pier \u00e9st");
        EXPECT_GT(CRecordArena::LiveBlocks(), before + 1);
    }
    // A record made after the arena closed comes from the heap and holds no block.
    const std::size_t afterClose = CRecordArena::LiveBlocks();
    EXPECT_GT(afterClose, before);
    delete new CRawDataDepth;
    EXPECT_EQ(CRecordArena::LiveBlocks(), afterClose);

    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(Aligned16(made[i]));
        ASSERT_EQ(made[i]->time, static_cast<double>(i));
        ASSERT_EQ(static_cast<CRawDataDepth*>(made[i])->depthLo, i * 0.5);
    }
    EXPECT_EQ(std::string(trace->text), std::string(3000, 'x'));
    EXPECT_EQ(note->label, QStringLiteral("Pier \u00e9st"));

    // Every other record first: no block is empty yet.
    for (std::size_t i = 0; i < made.size(); i += 2)
        delete made[i];
    EXPECT_EQ(CRecordArena::LiveBlocks(), afterClose);
    for (std::size_t i = 1; i < made.size(); i += 2)
        delete made[i];
    delete trace;
    delete note;
    EXPECT_EQ(CRecordArena::LiveBlocks(), before);
}

// A trace's text is carved out of the arena open when it is set, whatever its record came from,
// and holds its block until the text is replaced or the record deleted.
TEST(RecordArena, ATraceTextHoldsTheBlockOfTheArenaItWasSetIn)
{
    const std::size_t before = CRecordArena::LiveBlocks();
    auto* heapTrace = new CRawDataTrace;
    CRawDataTrace* arenaTrace = nullptr;
    {
        CRecordArena arena(0);
        heapTrace->SetText("in\0the arena", 12);
        arenaTrace = new CRawDataTrace;
        arenaTrace->SetText(std::string(100000, 'y').c_str());   // more than the first block holds
        EXPECT_EQ(CRecordArena::LiveBlocks(), before + 2);
    }
    EXPECT_EQ(CRecordArena::LiveBlocks(), before + 2);
    ASSERT_TRUE(arenaTrace->SetText("replaced on the heap"));
    EXPECT_EQ(CRecordArena::LiveBlocks(), before + 1);
    EXPECT_STREQ(arenaTrace->text, "replaced on the heap");
    delete arenaTrace;
    EXPECT_EQ(CRecordArena::LiveBlocks(), before + 1);
    EXPECT_STREQ(heapTrace->text, "in?the arena");
    std::unique_ptr<CRawData> copy(heapTrace->Clone());
    delete heapTrace;
    EXPECT_EQ(CRecordArena::LiveBlocks(), before);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(static_cast<CRawDataTrace*>(copy.get())->text, "in?the arena");
}

TEST(RecordArena, ArenasBelongToTheirThreadAndRecordsDieOnAnyThread)
{
    const std::size_t before = CRecordArena::LiveBlocks();
    std::vector<CRawData*> fromWorker;
    std::vector<CRawData*> fromHere;
    {
        CRecordArena outer(0);
        fromHere = MakeDepths(1);   // blocks are mapped when first needed
        std::thread worker([&] {
            // No arena is open on this thread until it opens its own.
            delete new CRawDataDepth;
            EXPECT_EQ(CRecordArena::LiveBlocks(), before + 1);
            CRecordArena own(0);
            fromWorker = MakeDepths(100);
        });
        worker.join();
        {
            CRecordArena inner(0);
            auto inInner = MakeDepths(10);
            fromHere.insert(fromHere.end(), inInner.begin(), inInner.end());
        }
        // Back in the outer arena once the inner one closed.
        auto more = MakeDepths(10);
        fromHere.insert(fromHere.end(), more.begin(), more.end());
        EXPECT_EQ(CRecordArena::LiveBlocks(), before + 3);
    }
    std::thread deleter([&] {
        for (CRawData* r : fromWorker)
            delete r;
    });
    for (CRawData* r : fromHere)
        delete r;
    deleter.join();
    EXPECT_EQ(CRecordArena::LiveBlocks(), before);
}

TEST(RecordArena, AnAllocationLargerThanABlockGetsABlockOfItsOwn)
{
    const std::size_t before = CRecordArena::LiveBlocks();
    {
        CRecordArena arena(0);
        void* small = CRecordArena::Allocate(24);
        void* large = CRecordArena::Allocate(std::size_t{3} << 20);
        ASSERT_TRUE(Aligned16(small) && Aligned16(large));
        static_cast<char*>(large)[(std::size_t{3} << 20) - 1] = 1;
        EXPECT_EQ(CRecordArena::LiveBlocks(), before + 2);
        CRecordArena::Free(large, std::size_t{3} << 20);
        CRecordArena::Free(small, 24);
        CRecordArena::Free(nullptr, 0);
        // The arena still carves from its current block.
        EXPECT_EQ(CRecordArena::LiveBlocks(), before + 1);
    }
    EXPECT_EQ(CRecordArena::LiveBlocks(), before);
}

TEST(RecordArena, ALoadedFileKeepsItsRecordsInBlocksUntilTheyAreDeleted)
{
    bvtest::CInstalledHost installed;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/RAW00001");
    {
        CRawDataFile source;
        bvtest::FillEveryKind(source);
        for (CRawData* r : MakeDepths(2000))
            source.AddRecord(r)->time += 1e9;
        ASSERT_EQ(source.Save(&path), 0);
    }
    const std::size_t before = CRecordArena::LiveBlocks();
    CRawDataFile kept;
    {
        CRawDataFile loaded;
        ASSERT_EQ(loaded.Load(&path), 0);
        EXPECT_GT(CRecordArena::LiveBlocks(), before);
        CRawDataFile reread;
        ASSERT_EQ(reread.Load(&path), 0);
        ASSERT_EQ(loaded.GetRecordCount(), reread.GetRecordCount());
        for (std::uint32_t i = 0; i < loaded.GetRecordCount(); ++i)
            ASSERT_TRUE(loaded.records[i]->Equals(*reread.records[i])) << i;
        // Half the records move to another file; the rest go with the file.
        for (std::uint32_t i = 0; i < loaded.GetRecordCount(); i += 2)
            kept.AddRecord(std::exchange(loaded.records[i], nullptr));
        std::erase(loaded.records, nullptr);
    }
    EXPECT_GT(CRecordArena::LiveBlocks(), before);
    for (CRawData* r = kept.GetFirstRecord(); r; r = kept.GetNextRecord())
        ASSERT_GT(r->time, 0.0);
    kept.ClearRecords(false);
    EXPECT_EQ(CRecordArena::LiveBlocks(), before);
}
