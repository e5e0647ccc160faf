/*
 * Fills a raw data file object with thirteen records, one per class, whose fixed values a test can
 * save, reload and compare. Each record is made with new, given its own fields, passed through one
 * lambda for the fields they all share and then handed to the file.
 */
#include "RawFileTestSupport.h"

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"

namespace bvtest {

void FillEveryKind(CRawDataFile& file)
{
    double t = 1700000000.0;
    // Captures t by reference, so the order of the calls sets the times: the first record gets
    // 1700000000.25, the thirteenth 1700000003.25. Steps of 0.25 are exact in a double.
    auto stamp = [&t](CRawData* r, WORD flags) {
        r->flags = flags;
        r->word = 0x03;
        r->time = (t += 0.25);
        r->latency = 0.1;
        return r;
    };
    auto* depth = new CRawDataDepth;
    depth->depthLo = 10.25;
    depth->depthHi = 12.5;
    file.AddRecord(stamp(depth, 0x3));
    auto* pos = new CRawDataPosition;
    pos->easting = 600000.5;
    pos->northing = 5770000.25;
    pos->ellipsoidHeight = 45.1;
    pos->mslHeight = 2.3;
    pos->longitude = 4.5;
    pos->latitude = 52.1;
    pos->utcTime = 123456.7;
    file.AddRecord(stamp(pos, 0x7));
    auto* hdg = new CRawDataHeading;
    hdg->trueHeading = 271.5;
    hdg->magneticHeading = 270.25;
    file.AddRecord(stamp(hdg, 0x3));
    auto* spd = new CRawDataSpeed;
    spd->speed = 9.26;
    file.AddRecord(stamp(spd, 0));
    auto* tide = new CRawDataTide;
    tide->tide = -0.75;
    file.AddRecord(stamp(tide, 0));
    auto* mot = new CRawDataMotion;
    mot->heave = 0.12;
    mot->pitch = -1.5;
    mot->roll = 2.25;
    file.AddRecord(stamp(mot, 0x7));
    auto* gps = new CRawDataGps;
    gps->fixQuality = 5;
    gps->satellites = 14;
    gps->stationId = 117;
    gps->correctionAge = 3;
    file.AddRecord(stamp(gps, 0xF));
    auto* dop = new CRawDataDop;
    dop->hdop = 0.8;
    dop->vdop = 1.2;
    dop->pdop = 1.44;
    file.AddRecord(stamp(dop, 0x7));
    auto* trc = new CRawDataTrace;
    // Letters are chosen by the current length: the first one added is 'H' (7 % 26 = 7), the last
    // 'V' (3999 % 26 = 21). No null byte occurs, so c_str() passes on all 4000 characters.
    std::string text = "$GPGGA,";
    while (text.size() < 4000)
        text += static_cast<char>('A' + text.size() % 26);
    trc->SetText(text.c_str());
    file.AddRecord(stamp(trc, 0));
    auto* ann = new CRawDataAnnotation;
    ann->label = QStringLiteral("Pier \u00e9st");
    file.AddRecord(stamp(ann, 0));
    auto* btm = new CRawDataBottom;
    // Eight different values, 0.5 to 7.5, so a swapped or dropped one shows.
    for (int i = 0; i < 8; ++i)
        btm->values[i] = i + 0.5;
    file.AddRecord(stamp(btm, 0));
    auto* svs = new CRawDataSound;
    svs->soundVelocity = 1487.5;
    file.AddRecord(stamp(svs, 0));
    auto* syn = new CRawDataTimeSync;
    syn->gnssTime = 1700000000.2;
    syn->receiveTime = 1700000000.45;
    syn->day = 14;
    syn->month = 11;
    syn->year = 2023;
    file.AddRecord(stamp(syn, 0));
}

} // namespace bvtest
