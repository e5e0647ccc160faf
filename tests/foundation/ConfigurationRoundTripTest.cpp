// Round trips of every key of the configuration file: each key of the hand-written default file
// is given another value, loaded, saved and compared with the expected file, and every section
// with accessors is filled with non-default values, saved, loaded and compared field by field.
#include "ConfigurationTestSupport.h"

#include <QRegularExpression>

using namespace cfgtest;

namespace {

// Checks the configuration store from two sides: its text form, by changing one line of the
// default file at a time, and its records, by passing them through setter, getter, save and load.
// The text side relies on the default file being exactly what an unchanged store saves, so one
// altered value must come back as one altered line, and a value that lands in the wrong field
// shows up as well. The record side writes with one store object and reads with another, so the
// file is the only link between them. A last test covers fields that live in memory and must leave
// the file as it was.
class ConfigurationRoundTripTest : public ConfigFixture {};

// Another value of the same form as the default text: flags and small numbers flip between 0
// and 1, other numbers grow by one in their last digit (hexadecimal colours with letters take a
// fixed colour), reals keep their number of decimals and texts get markup and non-ASCII
// characters (written as references).
QByteArray OtherValue(const QByteArray& value)
{
    // The group captures just the decimals, because their count decides the length of the
    // replacement.
    static const QRegularExpression real(QStringLiteral("^-?\\d+\\.(\\d+)$"));
    static const QRegularExpression integer(QStringLiteral("^\\d+$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    const QString text = QString::fromLatin1(value);
    // An empty value is taken as a text key. The references must be spelled just as the store
    // writes them, since the saved file is compared with this input byte for byte.
    if (text.isEmpty())
        return "Tab&#x9;&amp;&lt;b&gt;&apos;&quot; &#xE9;&#x1F6A2; end";
    // The two flag values are handled ahead of the general integer rule, which would turn "1" into
    // "2" and so leave the range of a flag.
    if (text == QLatin1String("0"))
        return "1";
    if (text == QLatin1String("1"))
        return "0";
    // The sign and whole part are dropped and only the number of decimals is kept: "-0.250"
    // captures "250" and becomes "12.555". Keeping the decimals matters because the saved text has
    // to match the input exactly.
    if (const auto m = real.match(text); m.hasMatch())
        return "12." + QByteArray(m.capturedLength(1), '5');
    if (integer.match(text).hasMatch()) {
        QByteArray next = value;
        // Only the last digit moves and there is no carry, so the length stays the same: "100"
        // becomes "101" and "19" becomes "18".
        next[next.size() - 1] = next.back() == '9' ? '8' : static_cast<char>(next.back() + 1);
        return next;
    }
    // Digit-only strings were caught by the integer rule above, so a value gets here only with at
    // least one letter from a to f. Uppercase digits do not match and end in the failure below.
    if (hex.match(text).hasMatch())
        return "1a2b3c";
    // A non-fatal failure is used because the fatal gtest assertions need a function that returns
    // void. The unchanged value is returned so that the remaining keys still run.
    ADD_FAILURE() << "no other value for " << value.constData();
    return value;
}

TEST_F(ConfigurationRoundTripTest, EveryKeyOfTheDefaultFileReadsAndWritesBack)
{
    const QByteArray golden = Golden();
    // Stops here with a clear cause; an empty file would otherwise run no key and fail only at the
    // count at the end.
    ASSERT_FALSE(golden.isEmpty());
    const QList<QByteArray> lines = golden.split('\n');
    // Matches a key with its value on one line, indented by exactly two spaces. The value may be
    // empty but cannot contain "<", and the closing name is captured without being compared with
    // the opening one.
    static const QRegularExpression keyLine(QStringLiteral("^  <(\\w+)>([^<]*)</(\\w+)>$"));

    QString section;
    int keys = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]);
        // Section lines are indented by one space, so key lines with two do not pass this test.
        // Cutting two characters in front and one behind turns " <units>" into "units"; the name
        // serves only the failure trace.
        if (line.startsWith(QLatin1String(" <")) && !line.startsWith(QLatin1String(" </")))
            section = line.mid(2).chopped(1);
        const auto m = keyLine.match(line);
        if (!m.hasMatch())
            continue;
        const QString key = m.captured(1);
        SCOPED_TRACE((section + QLatin1Char('/') + key).toStdString());
        ++keys;

        // A fresh copy for each key, so exactly one line differs from the default file. Assigning
        // to an element detaches the copy and leaves the original lines alone.
        QList<QByteArray> changed = lines;
        const QByteArray other = OtherValue(m.captured(2).toLatin1());
        changed[i] = "  <" + key.toLatin1() + ">" + other + "</" + key.toLatin1() + ">";
        // Joining with the separator used for splitting restores every other byte of the file,
        // including a line break at its end.
        const QByteArray input = changed.join('\n');
        // The proxy password is read but never written back.
        QByteArray expected = key == QLatin1String("proxyServerPassword") ? golden : input;
        if (key == QLatin1String("maxAngleV")) {
            // Each "maxAngleV" element sets both angle limits: both come back with the last one.
            QList<QByteArray> both = changed;
            QList<qsizetype> at;
            for (qsizetype j = 0; j < both.size(); ++j)
                if (both[j].startsWith("  <maxAngleV>"))
                    at.append(j);
            // The two indexes below depend on there being exactly two such lines.
            ASSERT_EQ(at.size(), 2);
            // Copying the second line over the first covers both cases: a change to the first is
            // overridden by the default in the second, and a change to the second appears in both
            // places.
            both[at[0]] = both[at[1]];
            expected = both.join('\n');
        }

        const QString in = TempFile(QStringLiteral("in.xml"));
        ASSERT_TRUE(WriteAll(in, input));
        // A new store for each key, so no value from an earlier pass can hide a key that was not
        // read.
        CConfiguration store;
        // Zero means success for loading and saving. A failure here ends the whole test, while a
        // mismatch in the comparison below lets the other keys go on.
        ASSERT_EQ(store.LoadFile(in), 0);
        const QString out = TempFile(QStringLiteral("out.xml"));
        ASSERT_EQ(store.SaveFile(out), 0);
        // Converted to standard strings so that gtest prints readable text when the files differ.
        EXPECT_EQ(ReadAll(out).toStdString(), expected.toStdString());
    }
    // Guards against lines the pattern silently skips. The number has to be adjusted whenever a
    // key is added to or removed from the default file.
    EXPECT_EQ(keys, 261);
}

// Fills a record with values that differ from every default.
template <class R, class F>
R Changed(F fill)
{
    // Starts from the defaults, so fields the callback leaves alone keep them. The check below
    // compares whole records and is satisfied by a single changed field, so it is up to the
    // callback to set each field that matters.
    R record;
    fill(record);
    EXPECT_FALSE(record == R()) << "the change touches no field";
    return record;
}

// The record type is deduced from the accessors and the value together, so a setter and getter of
// different sections do not compile. The name is also the file name and must be unique within the
// folder. A fatal assertion leaves only this helper, and the caller carries on with the next
// section.
template <class R>
void ExpectRoundTrip(const char* name, void (CConfiguration::*set)(const R&), void (CConfiguration::*get)(R&) const,
                     const R& value, const QString& folder)
{
    SCOPED_TRACE(name);
    CConfiguration store;
    (store.*set)(value);
    R copy;
    (store.*get)(copy);
    // Checked before any file is involved, which tells an accessor problem from one in saving or
    // loading.
    EXPECT_TRUE(copy == value) << "getter after setter";
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".xml");
    ASSERT_EQ(store.SaveFile(path), 0);
    // A second store, so the values compared below can only have come from the file.
    CConfiguration loaded;
    ASSERT_EQ(loaded.LoadFile(path), 0);
    R back;
    (loaded.*get)(back);
    EXPECT_TRUE(back == value) << "after save and load";
}

TEST_F(ConfigurationRoundTripTest, EverySectionWithAccessorsKeepsNonDefaultValues)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("sections"));
    using C = CConfiguration;

    // The generic lambda takes its record type from the template argument of the helper, so the
    // type is named once per section.
    ExpectRoundTrip("globals", &C::SetGlobals, &C::GetGlobals, Changed<CGlobalSettings>([](auto& r) {
        r.useProjection = r.mapScale = r.showLowFreq = r.northArrow = r.gridAuto1 = r.gridAuto2 = 1;
        r.gridInterval1 = 12.5; r.gridInterval2 = -0.25;
        r.gridType1 = 1; r.gridType2 = 2; r.gridType3 = 3;
        r.gridLineType1 = 2; r.gridLineType2 = 1; r.gridLineType3 = 2;
        r.gridColor1 = 0x123456; r.gridColor2 = 0xABCDEF; r.gridColor3 = 0x1;
        r.backColor = 0x00FF00; r.dataViewInterval = 250; r.dataViewItems = 0x0F0F; r.dataViewSize = 120;
        r.dataViewSource = 2; r.activityViewSize = 33; r.projectViewSize = 44; r.projectViewComments = 0;
    }), folder);
    ExpectRoundTrip("activityView", &C::SetActivityView, &C::GetActivityView, Changed<CActivityViewSettings>([](auto& r) {
        r.colorInfo = 0x010203; r.colorLog = 0xFF0000; r.colorWarning = 0x00FFFF; r.colorSuccess = 0x00FF00;
        // 4000000000 is above 2147483647, so the value would not survive a conversion through a
        // signed 32-bit number.
        r.colorError = 0x0000FF; r.numberEntries = 4000000000u; r.useColors = 0;
    }), folder);
    ExpectRoundTrip("units", &C::SetUnits, &C::GetUnits, Changed<CUnitsSettings>([](auto& r) {
        r.displayFormat = 2; r.speedUnits = 3; r.areaUnits = 9001; r.volumeUnits = -7; r.velocityUnits = 1;
    }), folder);
    ExpectRoundTrip("matrix", &C::SetMatrix, &C::GetMatrix, Changed<CMatrixSettings>([](auto& r) {
        r.intervalX = 0.125; r.intervalY = 2500.5; r.showAsColors = r.showAsText = r.showAsTextColor = 1;
        r.showColorLegend = 2; r.depthResolution = 3; r.fontSize = 9; r.fontUnits = 1;
    }), folder);
    ExpectRoundTrip("route", &C::SetRoute, &C::GetRoute, Changed<CRouteSettings>([](auto& r) {
        r.displayBlobAtStart = r.displayTextLabels = 0; r.sizeBlob = 9; r.sizeFont = 10; r.sizeArrow = 11;
        r.sizeUnits = 1; r.textColor = 0x00FFFFFF; r.lineColor = 0; r.lineWidth = 5;
    }), folder);
    ExpectRoundTrip("sections", &C::SetSections, &C::GetSections, Changed<CSectionsSettings>([](auto& r) {
        r.displayTextLabels = 0; r.sizeBlob = 2; r.sizeFont = 3; r.sizeArrow = 4; r.sizeUnits = 0;
        r.textColor = 0x1; r.lineColor = 0x2; r.lineWidth = 7;
    }), folder);
    ExpectRoundTrip("boundaries", &C::SetBoundaries, &C::GetBoundaries, Changed<CBoundariesSettings>([](auto& r) {
        r.boundariesColor = 0xF0F0F0; r.shorelinesColor = 0x0F0F0F; r.lineWidth = 1; r.sizePoint = 6; r.displayCoordinates = 0;
    }), folder);
    ExpectRoundTrip("crossTrackAlarms", &C::SetCrossTrackAlarms, &C::GetCrossTrackAlarms, Changed<CCrossTrackAlarmSettings>([](auto& r) {
        r.enabled = r.pause = r.sound = 1; r.maxDistance = 12.75;
    }), folder);
    ExpectRoundTrip("speedAlarms", &C::SetSpeedAlarms, &C::GetSpeedAlarms, Changed<CSpeedAlarmSettings>([](auto& r) {
        r.enabled = r.pause = r.sound = 1; r.maxSpeed = 8.5;
    }), folder);
    ExpectRoundTrip("sounderAlarms", &C::SetSounderAlarms, &C::GetSounderAlarms, Changed<CSounderAlarmSettings>([](auto& r) {
        r.enabled = r.pause = r.sound = 1; r.minDepth = 1.5; r.maxDepth = 42.25;
    }), folder);
    ExpectRoundTrip("gpsAlarms", &C::SetGpsAlarms, &C::GetGpsAlarms, Changed<CGpsAlarmSettings>([](auto& r) {
        r.enabled = r.sound = r.pause = 1; r.maxDop = 2.5; r.minGpsQuality = 4; r.minGpsSats = 6; r.maxAge = 10; r.reqBeaconId = 123;
    }), folder);
    ExpectRoundTrip("boundaryAlarms", &C::SetBoundaryAlarms, &C::GetBoundaryAlarms, Changed<CBoundaryAlarmSettings>([](auto& r) {
        // The ampersand, angle brackets and quotes have a meaning in XML and must come back as
        // plain characters.
        r.enabled = r.pause = r.sound = 1; r.boundary = QStringLiteral("Dock & <basin> \"A\"");
    }), folder);
    ExpectRoundTrip("printer", &C::SetPrinter, &C::GetPrinter, Changed<CPrinterSettings>([](auto& r) {
        r.enabled = r.plotUnitsH = r.plotUnitsV = r.plotProjection = r.plotDate = 1;
        r.dateDay = 31; r.dateMonth = 12; r.dateYear = 2026;
        // The tab, the line break, the non-ASCII letters and the leading space below would be lost
        // by a reader or writer that trims or normalises text.
        r.comment1 = QStringLiteral("one"); r.comment2 = QStringLiteral("two\tcols"); r.comment3 = QStringLiteral("line1\nline2");
        r.comment4 = QStringLiteral("\u00c5ngstr\u00f6m"); r.comment5 = QStringLiteral(" leading space");
    }), folder);
    ExpectRoundTrip("annotation", &C::SetAnnotation, &C::GetAnnotation, Changed<CAnnotationSettings>([](auto& r) {
        // The percent sign shows that the text is stored as it is and not used as a format string.
        r.enabled = r.label = 0; r.text = QStringLiteral("Fix %d");
    }), folder);
    ExpectRoundTrip("autoSave", &C::SetAutoSave, &C::GetAutoSave, Changed<CAutoSaveSettings>([](auto& r) {
        r.enabled = 0; r.interval = 900;
    }), folder);
    ExpectRoundTrip("rtk", &C::SetRtk, &C::GetRtk, Changed<CRtkSettings>([](auto& r) {
        r.antennaHeight = 2.0345; r.additionalSeparation = -0.5; r.geoidModel = 3; r.geoidType = 1;
        r.enableTides = r.useMsl = r.useOrtho = 1; r.geoidFile = QStringLiteral("egm08.geo");
    }), folder);
    ExpectRoundTrip("calibration", &C::SetCalibration, &C::GetCalibration, Changed<CCalibrationSettings>([](auto& r) {
        r.enableMotionSensor = r.enableBeamSteering = r.heaveIsCorrected = r.enableOffsetMotion = 1;
        r.enableOffsetSounder = r.reverseHeave = r.reversePitch = r.reverseRoll = 1;
        r.offsetSounder = 0.25; r.offsetHeave = -0.5; r.offsetPitch = 1.75; r.offsetRoll = -2.25;
        r.beamWidthLo = 8.5; r.beamWidthHi = 3.5;
    }), folder);
    ExpectRoundTrip("sidescan", &C::SetSideScan, &C::GetSideScan, Changed<CSideScanSettings>([](auto& r) {
        r.transmitPower = 500.125; r.transducerDraft = 0.5; r.transducerOffsetX = -1.25; r.transducerOffsetY = 2.375;
        r.frequencyLo = 325; r.frequencyHi = 1200; r.beamWidthLoV = 50.5; r.beamWidthHiV = 40.25;
        r.beamWidthLoH = 1.5; r.beamWidthHiH = 0.75;
    }), folder);
    ExpectRoundTrip("ecdis", &C::SetEcdis, &C::GetEcdis, Changed<CEcdisSettings>([](auto& r) {
        r.depthShallow = 3.5; r.depthSafety = 10.25; r.depthDeep = 20.75;
        r.showSoundings = r.showText = r.showSymbols = r.processUpdates = 0; r.showSymbolsSimplified = 1;
        r.s63Certificate = QStringLiteral("certs/IHO.CRT");
    }), folder);
    ExpectRoundTrip("soundings", &C::SetSoundings, &C::GetSoundings, Changed<CSoundingsSettings>([](auto& r) {
        r.showPositions = r.showValues = r.showTrack = r.showTextInColor = 1; r.trackColor = 0x00AA55;
        r.depthResolution = 2; r.fontSize = 11; r.fontUnits = 1; r.fixShape = 2; r.fixShapeSize = 5;
    }), folder);
    ExpectRoundTrip("system", &C::SetSystem, &C::GetSystem, Changed<CSystemSettings>([](auto& r) {
        r.disableScreenSaver = r.disablePowerSaver = r.recentOnStartup = 1; r.locale = 1031;
        r.formatDateLong = QStringLiteral("dddd, d. MMMM yyyy"); r.formatDateShort = QStringLiteral("dd.MM.yyyy");
        r.formatTime = QStringLiteral("HH:mm:ss"); r.proxyServerUse = r.proxyServerAuth = 1;
        // Only the account is filled in, not the password: that is never written back, so it could
        // not compare equal after loading.
        r.proxyServer = QStringLiteral("10.0.0.1:8080"); r.proxyServerAccount = QStringLiteral("me");
    }), folder);
    ExpectRoundTrip("rawData", &C::SetRawData, &C::GetRawData, Changed<CRawDataSettings>([](auto& r) {
        r.showPositions = r.showValues = r.showTextInColor = r.showTrack = r.showElevations = 1;
        r.trackColor = 0x000001; r.depthResolution = 3; r.fontSize = 7; r.fontUnits = 1;
        r.fixShape = 1; r.fixShapeSize = 4; r.fixShapeUnits = 1;
    }), folder);
    // The field runtimeValue is left at its default here because it does not pass through the
    // file; the last test covers it.
    ExpectRoundTrip("echoGram", &C::SetEchoGram, &C::GetEchoGram, Changed<CEchoGramSettings>([](auto& r) {
        r.rangeAuto = 0; r.digitizedDepthAsPoints = 1; r.offset = -0.5; r.rangeMin = 2.25;
        // 0.1 has no exact binary form, so the comparison holds only if the written text reads
        // back to the very same stored number.
        r.rangeMax = 60.5; r.refreshInterval = 250; r.displayAnnotations = 0; r.intensityMin = 0.1; r.intensityMax = 0.75;
    }), folder);
    ExpectRoundTrip("advanced", &C::SetAdvanced, &C::GetAdvanced, Changed<CAdvancedSettings>([](auto& r) {
        r.maxGapPosition = 1.125; r.maxGapSounding = 2.25; r.maxGapBottom = 3.5; r.maxGapMotion = 0.125;
        r.maxTriangleSize = 50.5; r.maxSoundingDistance = 75.25; r.bottomLossOffsetHi = 2.0; r.bottomLossOffsetLo = -3.5;
        // 4294967295 is the largest unsigned 32-bit value, the upper edge of what such a field can
        // hold.
        r.filterCrossing = r.stagesDepthFromBottom = 1; r.maxSoundingRecords = 4294967295u; r.minGpsFixQuality = 4;
    }), folder);
    // The fields sideScanSmoothing and reserved are left out, since they would not return from the
    // file and the comparison after loading would fail.
    ExpectRoundTrip("bottomDetection", &C::SetBottomDetection, &C::GetBottomDetection, Changed<CBottomDetectionSettings>([](auto& r) {
        r.bottomSmoothing = 0; r.bottomUseEuclidian = 1; r.bottomSearchMin = 0.5f; r.bottomSearchMax = 12.25f;
        r.bottomSearchThreshold = 35.75f; r.bottomChannel = 3;
    }), folder);
}

// Sets only fields that the file does not carry, then looks at both sides: the getters must return
// them, and the saved file must not show them.
TEST_F(ConfigurationRoundTripTest, InMemoryFieldsTravelWithCopiesButNotThroughTheFile)
{
    CConfiguration store;
    CEchoGramSettings echo;
    echo.runtimeValue = 3.5;
    store.SetEchoGram(echo);
    CBottomDetectionSettings bottom;
    bottom.sideScanSmoothing = 1;
    bottom.reserved[2] = 9;
    store.SetBottomDetection(bottom);
    CEchoGramSettings echoCopy;
    store.GetEchoGram(echoCopy);
    EXPECT_EQ(echoCopy.runtimeValue, 3.5);
    CBottomDetectionSettings bottomCopy;
    store.GetBottomDetection(bottomCopy);
    EXPECT_EQ(bottomCopy, bottom);

    const QString path = TempFile(QStringLiteral("runtime.xml"));
    ASSERT_EQ(store.SaveFile(path), 0);
    // Since all other fields still hold their defaults, the output must equal the default file
    // byte for byte; an in-memory field that got written would add or change text.
    EXPECT_EQ(ReadAll(path), Golden());
}

} // namespace
