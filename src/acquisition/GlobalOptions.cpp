/*
 * Copies, resets and stores the option record. Reset is built on CopyFrom with a default record as
 * source, and Load and Save exchange only the profile switches, under the same keys. None of these
 * methods takes the lock, so a caller sharing the recording switch or the strings holds it around
 * the call.
 */
#include "acquisition/GlobalOptions.h"

#include "platform/Profile.h"

using bvplatform::CProfile;

namespace {
const QString kSection = QStringLiteral("GlobalOptions");
}

CGlobalOptions::CGlobalOptions() = default;

CGlobalOptions::~CGlobalOptions() = default;

void CGlobalOptions::CopyFrom(const CGlobalOptions& o)
{
    if (&o == this)
        return;
    // Copied member by member because the mutex cannot be copied. A new member has to be added
    // here too, or it is neither carried into project copies nor put back by Reset.
    cursorTool = o.cursorTool;
    reservedInt1 = o.reservedInt1;
    colorPalette = o.colorPalette;
    reservedInt2 = o.reservedInt2;
    recording = o.recording;
    paused = o.paused;
    headingUp = o.headingUp;
    movingChart = o.movingChart;
    reversed = o.reversed;
    elevation = o.elevation;
    reservedFlag = o.reservedFlag;
    autoSelect = o.autoSelect;
    swapDesignMatrix = o.swapDesignMatrix;
    gainTimeVariableGain = o.gainTimeVariableGain;
    gainAcousticLoss = o.gainAcousticLoss;
    for (int i = 0; i < 4; ++i)
        reservedDoubles[i] = o.reservedDoubles[i];
    underDredge = o.underDredge;
    overDredge = o.overDredge;
    designMatrix = o.designMatrix;
    for (int i = 0; i < 3; ++i)
        reservedStrings[i] = o.reservedStrings[i];
    projectName = o.projectName;
    projectDescription = o.projectDescription;
    reservedString = o.reservedString;
    surveyor = o.surveyor;
    selectedBoundaries = o.selectedBoundaries;
}

void CGlobalOptions::Reset()
{
    // Set aside first, since CopyFrom overwrites all of them with the defaults.
    const std::uint8_t keepHeadingUp = headingUp, keepMovingChart = movingChart, keepReversed = reversed,
                       keepElevation = elevation, keepAutoSelect = autoSelect;
    // The chosen boundaries outlive a reset as well, although the profile does not store them.
    const QString keepBoundaries = selectedBoundaries;
    const CGlobalOptions defaults;
    // Leaves this record's lock untouched, so Reset may run while the caller holds it.
    CopyFrom(defaults);
    headingUp = keepHeadingUp;
    movingChart = keepMovingChart;
    reversed = keepReversed;
    elevation = keepElevation;
    autoSelect = keepAutoSelect;
    selectedBoundaries = keepBoundaries;
}

void CGlobalOptions::Load()
{
    // The comparison narrows the value to 0 or 1: a stored 256 put straight into the 8-bit member
    // would become 0. The fallback of 1 matches the member's initial value, as do the zeros below.
    elevation = CProfile::GetInt(kSection, QStringLiteral("Elevation"), 1) != 0;
    reversed = CProfile::GetInt(kSection, QStringLiteral("Reversed"), 0) != 0;
    headingUp = CProfile::GetInt(kSection, QStringLiteral("HeadingUp"), 0) != 0;
    movingChart = CProfile::GetInt(kSection, QStringLiteral("MovingChart"), 0) != 0;
    autoSelect = CProfile::GetInt(kSection, QStringLiteral("AutoSelect"), 0) != 0;
}

void CGlobalOptions::Save() const
{
    CProfile::WriteInt(kSection, QStringLiteral("Elevation"), elevation ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("Reversed"), reversed ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("HeadingUp"), headingUp ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("MovingChart"), movingChart ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("AutoSelect"), autoSelect ? 1 : 0);
}
