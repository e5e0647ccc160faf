#pragma once
// ODEC files (".odc"): "$PNTI," sentences with positions, annotations, draft, sound velocity,
// depths and echo samples. Depth, echo and sound-velocity sentences differ by the echosounder
// family that wrote the file, one subclass per family.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/ReadRefusals.h"
#include "acquisition/BinRecord.h"

class CRawDataFile;

class CFileOdc {
public:
    CFileOdc() = default;
    virtual ~CFileOdc();
    CFileOdc(const CFileOdc&) = delete;
    CFileOdc& operator=(const CFileOdc&) = delete;

    // 0 on success; -1 without a target, for an empty file, one without "$PNTI," or when the BIN
    // file cannot be opened.
    int Import(const QString& path, CRawDataFile* file);
    int ImportBytes(const char* data, std::size_t size, CRawDataFile* file, std::FILE* bin);

    // Local date (month/day/two-digit year) and time ("h:m:s.hh" or "h:m:s") as seconds since
    // 1970; 0 when unreadable.
    static double ParseTime(const char* date, const char* time);

    // The records of the last import refused by reason (a number field that is no number, a
    // sentence that does not sum to its checksum).
    SReadRefusals refusals;

protected:
    virtual void ParseSentence101(const std::vector<std::string>& fields) {}
    virtual void ParseSentence103(const std::vector<std::string>& fields) {}
    virtual void ParseSoundVelocity(const std::string& sentence, const std::vector<std::string>& fields) = 0;
    virtual void ParseDepthEcho(const std::string& sentence, const std::vector<std::string>& fields) = 0;

    // The family's field positions.
    struct Layout {
        std::size_t velocityFields;
        std::size_t velocityField;
        std::size_t channelField;
        int samplesAfterComma;
        char samplesEnd;
    };
    void SoundVelocity(const std::vector<std::string>& fields, const Layout& layout);
    void DepthEcho(const std::string& sentence, const std::vector<std::string>& fields, const Layout& layout);
    int WriteEcho(const std::string& sentence, int comma, int channel, char end, double range, double depth);
    double UnitFactor() const { return m_unit == 9002 ? 0.3048 : 1.0; }

    CRawDataFile* m_file = nullptr;
    std::FILE* m_bin = nullptr;
    bool m_ownBin = false;
    int m_unit = 9001;
    double m_time = 0.0;
    double m_draft = 0.0;

    // The changes made to echo windows by the last import, told in its log.
    const binrecord::WindowChangeCount& WindowChanges() const { return m_windowChanges; }

private:
    // Whether the sentence sums to its checksum; one that does not is refused and counted.
    bool ChecksumCounted(const std::string& sentence);
    binrecord::WindowChangeCount m_windowChanges;
    void ParsePosition(const std::string& sentence, const std::vector<std::string>& fields);
    void Dispatch(const std::string& sentence);
};

class CFileOdcSyqwestSounder : public CFileOdc {
protected:
    void ParseSoundVelocity(const std::string& sentence, const std::vector<std::string>& fields) override;
    void ParseDepthEcho(const std::string& sentence, const std::vector<std::string>& fields) override;
};

class CFileOdcStrataBox : public CFileOdc {
protected:
    void ParseSoundVelocity(const std::string& sentence, const std::vector<std::string>& fields) override;
    void ParseDepthEcho(const std::string& sentence, const std::vector<std::string>& fields) override;
};
