#pragma once
// The lines of the dredging and machine-guidance sensors: the configurable dredging sentence,
// the inclinometer field, the excavator sensor node reports and the fixed sentences of the cable
// arm, machine guidance, ballast monitoring and dredge monitoring systems. Pure functions: a line
// (without CR/LF, as received) and the device's settings in, the records out (LineSensorApp
// posts them).
//
// A value whose field is empty or holds no number is not posted: its bit stays clear, and a
// record left with no bit is not posted at all (a missing reading is never a valid 0).
#include <string_view>

#include "framework/linesensor/LineSensorDecoders.h"

namespace bvlinesensor {

// The dredging record's validity bits and the slots of its values.
enum DredgeBit : std::uint16_t {
    kDredgeV1 = 0x1, kDredgeH1 = 0x2, kDredgeP = 0x4, kDredgeV2 = 0x10, kDredgeH2 = 0x20, kDredgeR = 0x40,
    kDredgeV3 = 0x100, kDredgeH3 = 0x200, kDredgeDraft = 0x400, kDredgeY = 0x4000,
};
// The slot of a bit's value in the record's channels (-1 for none).
int DredgeSlot(std::uint16_t bit);
// Sets a value and its bit in a dredging record.
void SetDredge(Record& record, std::uint16_t bit, double value);

// Generic dredging sentence: the line must begin with the header (when not empty), every
// occurrence of which is then removed; the rest, trimmed, is split at the separator (1 comma,
// 2 tab, 3 space, 4 '|', 5 ';', other: comma). Field numbers count from 1, 0 = not assigned.
struct DredgeFields {
    std::string header;
    long separator = 1;
    long angle1 = 0, angle2 = 0, angle3 = 0, pitch = 0, roll = 0, draft = 0;
};
Reading DecodeDredgeSentence(std::string_view line, const DredgeFields& fields);

// Inclinometer: the value cut by the field (length 0: nothing to cut, no record) feeds V2 for
// sensor 2, V3 for sensor 3, V1 otherwise. Every line is traced.
Reading DecodeInclinometer(std::string_view line, const FieldLayout& field, long sensor);

// Excavator sensor node reports "H..,A..,<node hex>,<kind>,<x>[,<y>]"; the rotary node is 5.
struct ExcavatorNodes {
    long boom = 0, stick = 0, bucket = 0, cabin = 0;
    double scale = 10.0;   // raw counts per degree
};
constexpr long kRotaryNode = 5;
Reading DecodeExcavatorNode(std::string_view line, const ExcavatorNodes& nodes);

// Cable arm "$RAW," (roll, pitch, V1) and "$RAW2," (V2, V3); fields holding "ERR" are skipped.
Reading DecodeCableArm(std::string_view line);
// Machine guidance "$PTNL,PJK," (position), "$GPHDT," (heading into Y), or the angle sentence
// of at least ten fields (P, R, V1, V2, V3). No trace.
Reading DecodeGradeControl(std::string_view line);
// Ballast monitoring "#Ba," value/validity pairs: pitch, roll (motion), V1, V2, V3.
Reading DecodeBallastro(std::string_view line);
// Dredge monitoring "<keyword>,<number>*hh" with PITCHV, ROLLV, PITCHL, DRAFT.
Reading DecodeDredgeMonitor(std::string_view line);

} // namespace bvlinesensor
