/*
 * Takes one record at a time and sees that it ends in exactly one place: stored in the recording
 * file, handed to the binary logger, or deleted. Route applies the record to the active vessel
 * first, while it is still as the device sent it, and only then corrects and converts it for
 * storage. The vessel update calls back into the router for settings, coordinates, vertical units
 * and geoid separation, so both steps share the same caches. BeginRecord has to run before each
 * record, because the projection result and the vertical unit check hold for one record only.
 */
#include "acquisition/RawDataRouter.h"

#include <algorithm>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataAis.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/Targets.h"
#include "acquisition/ThreadBinary.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "geodesy/Cfg.h"
#include "platform/Clock.h"

namespace {

// Compared exactly, so a value must be tested against it before any arithmetic: an offset added to
// -9999.0 would turn it into an ordinary number that later tests let through.
constexpr double kRouterNoValue = -9999.0;

} // namespace

CRawDataRouter::CRawDataRouter() = default;
CRawDataRouter::~CRawDataRouter() = default;

// ---------------------------------------------------------------------------------------------
// Settings and conversions

void CRawDataRouter::RefreshSettings() const
{
    // Without a store the settings last loaded stay in use. Forgetting the source makes the next
    // store load afresh, even if it has the same address and revision.
    if (!config) {
        m_settingsFrom = nullptr;
        return;
    }
    const std::uint64_t revision = config->Revision();
    if (m_settingsFrom == config && m_settingsRevision == revision)
        return;
    m_settings.LoadFrom(*config);
    m_settingsFrom = config;
    m_settingsRevision = revision;
}

const CVesselUpdateSettings& CRawDataRouter::Settings() const
{
    RefreshSettings();
    return m_settings;
}

const CUnitConversion& CRawDataRouter::VerticalConversion()
{
    // Clearing the known flag forces a new fetch once a map system is set again, even one at the
    // same address.
    if (!cfg) {
        m_verticalKnown = false;
        static const CUnitConversion identity;
        return identity;
    }
    if (m_verticalChecked)
        return m_vertical;
    // Later calls for the same record return above without asking the map system again;
    // BeginRecord clears the flag.
    m_verticalChecked = true;
    const CUnitConverter* units = cfg->GetUnitConverter();
    const std::int32_t unit = cfg->GetVerticalUnits();
    const std::size_t tableSize = units ? units->GetCount() : 0;
    // The conversion is fetched again when the map system, its vertical unit or the number of
    // entries in the unit table differs from what m_vertical was made for.
    if (!m_verticalKnown || m_verticalFrom != cfg || m_verticalUnit != unit || m_verticalTableSize != tableSize) {
        m_vertical = cfg->GetVerticalConversion(m_verticalUnit, m_verticalTableSize);
        m_verticalFrom = cfg;
        m_verticalKnown = true;
    }
    return m_vertical;
}

void CRawDataRouter::WGS84ToMap(double latitude, double longitude, double& northing, double& easting)
{
    northing = easting = 0.0;
    if (!cfg)
        return;
    // Exact comparison is enough here: a hit is meant for the very same fix asked for twice, not
    // for one close by.
    if (m_lastToMap.valid && m_lastToMap.latitude == latitude && m_lastToMap.longitude == longitude) {
        northing = m_lastToMap.northing;
        easting = m_lastToMap.easting;
        return;
    }
    cfg->WGS84ToMap(latitude, longitude, northing, easting);
    m_lastToMap = {true, latitude, longitude, northing, easting};
}

void CRawDataRouter::MapToWGS84(double northing, double easting, double& latitude, double& longitude)
{
    latitude = longitude = 0.0;
    if (cfg)
        cfg->MapToWGS84(northing, easting, latitude, longitude);
}

double CRawDataRouter::MetresToVerticalUnits(double metres)
{
    return VerticalConversion().Apply(metres);
}

std::optional<double> CRawDataRouter::GeoidSeparation(const QString& geoidFile, double longitude, double latitude)
{
    // A new model name drops the old grid and both flags, so the new file gets its own load
    // attempt and its own log message.
    if (geoidFile != m_geoidFile) {
        m_geoid.Clear();
        m_geoidFile = geoidFile;
        m_geoidTried = false;
        m_geoidGapTold = false;
    }
    if (geoidFile.isEmpty())
        return 0.0;   // no model: heights stay on the ellipsoid
    if (!m_geoidTried) {
        m_geoidTried = true;
        // Only a bare file name is looked up, and only in the Geoids folder.
        const QString path = IsValidFileName(geoidFile) ? GetGeoidsFolder() + geoidFile : QString();
        // A failed load also sets the gap flag, so the error logged here is not followed by the
        // warning below for the same fix.
        if (path.isEmpty() || m_geoid.Load(path) != 0) {
            m_geoidGapTold = true;
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                      "[Survey] Cannot read the geoid grid [%s]; no tide is computed from RTK heights",
                      qUtf8Printable(geoidFile));
        }
    }
    double separation = 0.0;
    if (m_geoid.IsLoaded() && m_geoid.GetHeight(longitude, latitude, separation)) {
        m_geoidGapTold = false;
        return separation;
    }
    if (!m_geoidGapTold) {
        m_geoidGapTold = true;
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                  "[Survey] The geoid grid [%s] gives no separation at %.6f, %.6f; no tide is computed from RTK "
                  "heights until it gives one",
                  qUtf8Printable(geoidFile), latitude, longitude);
    }
    // No value is different from the 0.0 returned when no model is chosen: here the separation is
    // unknown, there it is zero by choice.
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Routing

void CRawDataRouter::BeginRecord()
{
    // The map system may change between two records, so neither the last projection nor the unit
    // check may outlive one. The conversion itself is kept and only checked again.
    m_lastToMap.valid = false;
    m_verticalChecked = false;
}

void CRawDataRouter::UpdateVesselData(const CRawData* record)
{
    BeginRecord();
    ApplyToVessel(record);
}

void CRawDataRouter::ApplyToVessel(const CRawData* record)
{
    if (!mobiles || !record)
        return;
    // The leading :: picks the free function; the member of the same name would hide it.
    if (CMobile* vessel = mobiles->GetActiveMobile())
        ::UpdateVesselData(vessel, record, *this);
}

bool CRawDataRouter::IsRecording() const
{
    if (!options || !options->recording || options->paused || !files || !recordingFile)
        return false;
    // Asks the collection about the pointer before Route writes through it, so a file that has
    // left the collection gets no more records.
    return files->Contains(recordingFile);
}

void CRawDataRouter::Route(CRawData* record)
{
    if (!record)
        return;
    if (!mobiles) {
        delete record;
        return;
    }
    BeginRecord();
    // The sending device's number is the low byte of the word: 0x0103 gives device 3. Number 0
    // marks no device.
    const int device = static_cast<int>(record->word & 0xFF);
    if (device != 0 && devices) {
        const std::uint64_t now = bvplatform::TickCount64();
        for (CDeviceConfig* d : *devices)
            if (d->id == device)
                d->lastDataTick = now;
    }

    // A heartbeat has done its work once the device's tick is stamped; it touches neither the
    // vessel nor the recording.
    if (record->type == RAWDATA_HEARTBEAT) {
        delete record;
        return;
    }

    // Must come before EchoStep and CompleteAndConvert, which change the record in place or give
    // it away. For positions it can also leave the projection that CompleteAndConvert reuses.
    ApplyToVessel(record);
    if (record->type == RAWDATA_BIN) {
        // The block itself goes to the binary logger when it logs (it would get a copy of a
        // record deleted right after); otherwise it ends here.
        if (!EchoStep(record, true))
            delete record;
        return;
    }

    // AIS records update the target list.
    if (record->type == RAWDATA_AIS && targets && static_cast<CRawDataAis*>(record)->mmsi != 0)
        targets->Update(*static_cast<CRawDataAis*>(record));

    // These types end here even while recording; AIS has already been used for the target list.
    if (record->type == RAWDATA_DREDGING || record->type == 14 || record->type == RAWDATA_AIS ||
        record->type == RAWDATA_BIN) {
        delete record;
        return;
    }

    // CompleteAndConvert uses cfg without a test of its own, so this check has to stay in front of
    // it.
    if (!cfg || !config || !IsRecording()) {
        delete record;
        return;
    }
    CompleteAndConvert(record);
    recordingFile->AddRecord(record);
}

void CRawDataRouter::CompleteAndConvert(CRawData* record)
{
    switch (record->type) {
    case RAWDATA_POSITION: {
        auto* p = static_cast<CRawDataPosition*>(record);
        // Flag 0x2 says map coordinates are present, 0x1 latitude and longitude. With both set the
        // map coordinates win and the geographic ones are computed again from them.
        if (p->flags & 0x2) {
            cfg->MapToWGS84(p->northing, p->easting, p->latitude, p->longitude);
            p->flags |= 0x1;
        } else {
            // The same conversion the vessel update has just made for this record, when it did.
            if (m_lastToMap.valid && m_lastToMap.latitude == p->latitude && m_lastToMap.longitude == p->longitude) {
                p->northing = m_lastToMap.northing;
                p->easting = m_lastToMap.easting;
            } else {
                cfg->WGS84ToMap(p->latitude, p->longitude, p->northing, p->easting);
            }
            p->flags |= 0x2;
        }
        break;
    }
    case RAWDATA_DEPTH: {
        const CCalibrationSettings& calibration = Settings().calibration;
        auto* d = static_cast<CRawDataDepth*>(record);
        // The offset is added before the unit conversion below, so it is in the record's own
        // metres: 10.0 with an offset of 0.3 becomes 10.3, and that sum is converted.
        if (calibration.enableOffsetSounder && calibration.offsetSounder != 0.0) {
            if ((d->flags & 0x1) && d->depthLo != 0.0 && d->depthLo != kRouterNoValue)
                d->depthLo += calibration.offsetSounder;
            if ((d->flags & 0x2) && d->depthHi != 0.0 && d->depthHi != kRouterNoValue)
                d->depthHi += calibration.offsetSounder;
        }
        break;
    }
    case RAWDATA_MOTION: {
        const CCalibrationSettings& calibration = Settings().calibration;
        auto* m = static_cast<CRawDataMotion*>(record);
        if (calibration.enableOffsetMotion) {
            if (m->flags & 0x1)
                m->heave += calibration.offsetHeave;
            if (m->flags & 0x2)
                m->pitch += calibration.offsetPitch;
            if (m->flags & 0x4)
                m->roll += calibration.offsetRoll;
        }
        break;
    }
    default:
        break;
    }

    // Lengths in the vertical unit of the map system. -9999 marks a value that is not set and
    // stays as it is.
    if (record->type != RAWDATA_DEPTH && record->type != RAWDATA_POSITION && record->type != RAWDATA_MOTION &&
        record->type != RAWDATA_TIDE)
        return;
    const CUnitConversion& units = VerticalConversion();
    // Tested after VerticalConversion(), since that call is what brings m_verticalUnit up to date.
    if (m_verticalUnit == 9001)
        return;
    auto convert = [&units](double& v) {
        if (v != 0.0 && v != kRouterNoValue)
            v = units.Apply(v);
    };
    switch (record->type) {
    case RAWDATA_DEPTH: {
        auto* d = static_cast<CRawDataDepth*>(record);
        if (d->flags & 0x1)
            convert(d->depthLo);
        if (d->flags & 0x2)
            convert(d->depthHi);
        break;
    }
    case RAWDATA_POSITION: {
        auto* p = static_cast<CRawDataPosition*>(record);
        // Unlike depths, heave and tide, a height of 0.0 is passed through the conversion; only
        // -9999 is left alone.
        if (p->flags & 0x4) {
            if (p->ellipsoidHeight != kRouterNoValue)
                p->ellipsoidHeight = units.Apply(p->ellipsoidHeight);
            if (p->mslHeight != kRouterNoValue)
                p->mslHeight = units.Apply(p->mslHeight);
        }
        break;
    }
    case RAWDATA_MOTION: {
        // Pitch and roll are angles and keep their values; heave is the only length in the record.
        auto* m = static_cast<CRawDataMotion*>(record);
        if (m->flags & 0x1)
            convert(m->heave);
        break;
    }
    case RAWDATA_TIDE:
        convert(static_cast<CRawDataTide*>(record)->tide);
        break;
    default:
        break;
    }
}

void CRawDataRouter::OnEchoData(CRawData* record)
{
    EchoStep(record, false);
}

// False means the caller still owns the record. The draft and depth are patched in the block
// itself, so a block must pass through here only once, or the offset is added twice.
bool CRawDataRouter::EchoStep(CRawData* record, bool giveAway)
{
    if (!options || !threadBinary || !record || record->type != RAWDATA_BIN)
        return false;
    auto* bin = static_cast<CRawDataBin*>(record);
    if (!bin->data || bin->size == 0)
        return false;

    // The channel comes from the character in byte 5. Blocks that are too short or carry another
    // character stay at 0, and like channels 6 and 7 they are neither patched nor displayed, but
    // still reach the logger.
    int channel = 0;
    if (bin->size > 5) {
        switch (bin->data[5]) {
        case '1': channel = 1; break;
        case '2': channel = 2; break;
        case '3':
        case '5': channel = 5; break;
        case 'P': channel = 6; break;
        case 'S': channel = 7; break;
        default: break;
        }
    }

    if ((channel == 1 || channel == 2) && config) {
        const CCalibrationSettings& calibration = Settings().calibration;
        if (calibration.enableOffsetSounder) {
            // The offset in whole centimetres, truncated. The header's fields are unsigned: a
            // negative offset is taken off the depth (never below 0) and leaves the draft as
            // the sounder gave it; values beyond the fields are held at their limits.
            const double cm = std::trunc(calibration.offsetSounder * 100.0);
            // The finite test has to precede the cast, because clamp does not remove a NaN and
            // converting one to an integer is undefined.
            const std::int64_t d = std::isfinite(cm) ? static_cast<std::int64_t>(std::clamp(cm, -65535.0, 65535.0)) : 0;
            if (d != 0) {
                unsigned char* p = bin->data;
                // High byte first: an offset of 3.00 gives d = 300, stored as 1 and 44. The clamp
                // to 65535 keeps d within these two bytes.
                if (bin->size >= 24 && d > 0) {
                    p[22] = static_cast<unsigned char>(d >> 8);
                    p[23] = static_cast<unsigned char>(d & 0xFF);
                }
                if (bin->size >= 22) {
                    // Widened to 64 bits before shifting, so a top byte of 0x80 or more does not
                    // turn negative and the sum cannot overflow. With d = -50, a depth of 30 ends
                    // at 0 and one of 1000 at 950.
                    const std::int64_t old = (std::int64_t(p[18]) << 24) | (std::int64_t(p[19]) << 16) |
                                             (std::int64_t(p[20]) << 8) | std::int64_t(p[21]);
                    const auto depth = static_cast<std::uint32_t>(std::clamp<std::int64_t>(old + d, 0, 0xFFFFFFFFll));
                    p[18] = static_cast<unsigned char>(depth >> 24);
                    p[19] = static_cast<unsigned char>(depth >> 16);
                    p[20] = static_cast<unsigned char>(depth >> 8);
                    p[21] = static_cast<unsigned char>(depth);
                }
            }
        }
    }

    // A copy goes to the shown echogram pane of the channel, which owns it from then on.
    if ((channel == 1 || channel == 2 || channel == 5) && showEcho && paneShown && paneShown(channel)) {
        // Copied after the patch, so the display shows the corrected depth, and before the logger
        // step, after which the record may no longer be ours.
        if (CRawData* copy = record->Clone())
            showEcho(channel, copy);
    }

    if (!IsRecording())
        return false;
    // Once the queue has accepted the record it must not be touched again. A refusal returns
    // false, and Route then deletes it.
    if (giveAway)
        return threadBinary->PostQueue(record) == 0;
    CRawData* copy = record->Clone();
    // A copy the queue refuses has no other owner and is freed here.
    if (copy && threadBinary->PostQueue(copy) != 0)
        delete copy;
    return false;
}
