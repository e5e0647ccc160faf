// Lines of a delimited coordinate file as the batch conversion reads them: separator detection,
// splitting at every separator choice, and each field as a plain number and in the five
// latitude/longitude text formats.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PositionDesk/BatchText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    const std::string line = in.ConsumeRemainingBytesAsString();
    const QString detected = batchtext::DetectSeparator(line);
    std::vector<std::string> separators{",", ";", "|", " ", "\t"};
    if (!detected.isEmpty())
        separators.push_back(detected.toLatin1().toStdString());
    std::vector<std::string_view> fields;
    for (const std::string& separator : separators) {
        batchtext::SplitFields(line, separator, fields);
        for (std::string_view field : fields) {
            if (field.data() < line.data() || field.data() + field.size() > line.data() + line.size())
                __builtin_trap();
            double value = 0.0;
            batchtext::ParseNumber(field, value);
            for (int format = 0; format <= 4; ++format) {
                bool ok = false;
                const double v = batchtext::ParseCoordinateText(field, format, ok);
                if (!ok && v != 0.0)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
