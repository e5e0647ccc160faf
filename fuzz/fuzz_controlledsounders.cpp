// The device-data parsers of the controlled sounders, every input through each: the Airmar echo
// line and the replies of its settings dialogue, the CEE HydroSystems stored-settings answer,
// detection and acknowledgement lines and its nine depth formats. Whatever the input, decoders
// give finite depths in the channels they report, an echo block of the fixed size, and the
// dialogues never send an overlong command.
#include <cmath>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/sounder/AirmarProtocol.h"
#include "framework/sounder/CeehydroProtocol.h"

namespace {

void CheckReading(const bvsounder::SounderReading& r)
{
    BV_FUZZ_CHECK((r.flags & ~3u) == 0);
    BV_FUZZ_CHECK(std::isfinite(r.depthLo) && std::isfinite(r.depthHi));
    BV_FUZZ_CHECK((r.flags & bvsounder::kDepthLo) || r.depthLo == 0.0);
    BV_FUZZ_CHECK((r.flags & bvsounder::kDepthHi) || r.depthHi == 0.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Airmar echo line.
    bvsounder::airmar::EchoLine echo;
    if (bvsounder::airmar::DecodeEchoLine(input, echo)) {
        BV_FUZZ_CHECK(echo.block.size() == 1858);
        BV_FUZZ_CHECK(!echo.depthValid || std::isfinite(echo.depthMetres));
    }

    // Airmar dialogue: the input, line by line, as the sounder's replies at every stage.
    {
        bvsounder::CSettingsTable table;
        bvsounder::airmar::CAirmarDialogue dialogue(table);
        bvsounder::DialogueStep step;
        std::uint64_t now = 0;
        dialogue.Start(now, step);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= input.size() && !dialogue.Finished(); ++i) {
            if (i == input.size() || input[i] == '\n') {
                dialogue.OnLine(input.substr(start, i - start), now, step);
                start = i + 1;
            }
        }
        for (const auto& [key, value] : table.Entries())
            BV_FUZZ_CHECK(key >= 1 && key <= 25);
        std::vector<bvsounder::DialogueLog> logs;
        bvsounder::SettingList list;
        for (const auto& [key, value] : table.Entries())
            list.emplace_back(key, value ^ 1);
        for (const std::string& command : bvsounder::airmar::ApplySettings(table, list, logs))
            BV_FUZZ_CHECK(command.size() >= 2 && command.compare(command.size() - 2, 2, "\r\n") == 0);
    }

    // CEE: stored settings, then every command they would make, then the depth formats.
    for (const auto& [key, value] : bvsounder::cee::ParseStoredSettings(input)) {
        std::vector<bvsounder::DialogueLog> logs;
        const std::string command = bvsounder::cee::CommandFor(key, value, logs);
        BV_FUZZ_CHECK(command.empty() || command.size() == bvsounder::cee::kCommandLength);
    }
    {
        bvsounder::CSettingsTable table;
        bvsounder::cee::CCeeDialogue dialogue(table);
        bvsounder::DialogueStep step;
        dialogue.Start(0, step);
        dialogue.OnLine(input, 1, step);
        dialogue.OnLine(input, 2, step);
        BV_FUZZ_CHECK(dialogue.Model() >= 0 && dialogue.Model() <= 3);
    }
    for (long format = 0; format <= 10; ++format)
        CheckReading(bvsounder::cee::DecodeDepthLine(input, format));
    return 0;
}
