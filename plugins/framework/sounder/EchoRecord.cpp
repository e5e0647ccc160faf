// The record that carries an echo block to the host (apart from the builder, which needs no
// record classes).
#include <memory>

#include "acquisition/RawDataBin.h"
#include "framework/sounder/EchoBlock.h"

namespace bvsounder {

CRawDataBin* NewEchoRecord(const std::vector<std::uint8_t>& block)
{
    if (block.empty())
        return nullptr;
    auto record = std::make_unique<CRawDataBin>();
    if (!record->SetData(block.data(), static_cast<DWORD>(block.size())))
        return nullptr;
    return record.release();
}

} // namespace bvsounder
