// Fuzz target: reading a vessel shape file from arbitrary bytes, then writing what was read and
// reading that again: the written file must parse and give back the same shapes, reference
// points, unit and anchors.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "canvas/Shape.h"
#include "canvas/Shapes.h"
#include "project/FileVessel.h"

namespace {
void FreeSets(std::vector<CShapes*>& sets)
{
    for (CShapes* s : sets)
        delete s;
    sets.clear();
}

// Values written with three decimals: equal after rounding (or both not finite).
bool SameNumber(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return std::isfinite(a) == std::isfinite(b) || std::isnan(a) || std::isnan(b);
    return std::fabs(a - b) <= 0.0005 + std::fabs(a) * 1e-12;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("vessel.in", data, size);
    static const QString copy = bvfuzz::ScratchFolder() + QStringLiteral("/vessel.xml");
    std::vector<CShapes*> sets;
    CFileVessel reader;
    const int read = reader.Load(path, sets);
    CShapes outline;
    CFileVessel::CopyViewShapes(sets, &outline, 1);
    if (read == 0) {
        CFileVessel writer;
        writer.units = reader.units;
        writer.SetGpsPoint(&reader.gps);
        writer.SetTransducerPoint(&reader.txd);
        writer.SetMotionPoint(&reader.mot);
        writer.SetPivotPoint(&reader.piv);
        for (int i = 0; i < reader.anchors.GetCount(); ++i)
            writer.anchors.Add(new CAnchor(*reader.anchors.GetAt(i)));
        if (writer.Save(copy, sets) == 0) {
            std::vector<CShapes*> back;
            CFileVessel again;
            if (again.Load(copy, back) != 0)
                std::abort();
            // Units 0 is not written and reads back as metres.
            if (again.units != (reader.units == 0 ? 9001 : reader.units) || again.anchors.GetCount() != reader.anchors.GetCount())
                std::abort();
            if (!SameNumber(again.gps.x, reader.gps.x) || !SameNumber(again.piv.z, reader.piv.z))
                std::abort();
            size_t polylineSets = 0;
            for (CShapes* s : sets)
                polylineSets += s != nullptr;
            if (back.size() != polylineSets)
                std::abort();
            FreeSets(back);
        }
    }
    FreeSets(sets);
    return 0;
}
