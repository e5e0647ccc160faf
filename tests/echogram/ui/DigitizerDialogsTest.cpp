// The bottom detection settings dialog and the echogram digitiser on a small project folder: a
// RAW file with depths of both frequencies and a BIN file of channels 1, 2 and 5.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

#include "EchoGramTestSupport.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawFileTestSupport.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogBottomDetection.h"
#include "echogram/ui/DialogDigitizer.h"
#include "echogram/ui/EchoGram.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

using bvplatform::CProfile;

namespace {

// Has to match the section the dialog itself reads and writes, because the tests seed and inspect
// the profile through it. The doubled backslash is one separator in the stored name.
const QString kDetectionSection = QStringLiteral("Preferences\\BottomDetection");

// Takes the first button box found among the dialog's children. Returns null when there is no box
// or when the box lacks that standard button.
QPushButton* Button(QDialog& d, QDialogButtonBox::StandardButton which)
{
    auto* box = d.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// Runs the round trip: values seeded in the profile must show up in the widgets, and OK must carry
// the edited widgets back to both the settings struct and the profile.
TEST(DialogBottomDetection, OpensWithTheProfileAndStoresWhatIsTyped)
{
    // Starts from an empty section so that values left by another test cannot satisfy the checks.
    CProfile::DeleteSection(kDetectionSection);
    CProfile::WriteString(kDetectionSection, QStringLiteral("RangeMin"), QStringLiteral("2.5"));
    CProfile::WriteString(kDetectionSection, QStringLiteral("RangeMax"), QStringLiteral("30"));
    CProfile::WriteString(kDetectionSection, QStringLiteral("Threshold"), QStringLiteral("12"));
    CProfile::WriteInt(kDetectionSection, QStringLiteral("Smoothing"), 1);
    CProfile::WriteInt(kDetectionSection, QStringLiteral("Channel"), 2);

    CBottomDetectionSettings settings;
    CDialogBottomDetection dialog(&settings);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bottom Detection Settings"));
    EXPECT_EQ(dialog.startEdit->text(), QStringLiteral("2.5"));
    EXPECT_EQ(dialog.endEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(dialog.thresholdEdit->text(), QStringLiteral("12"));
    EXPECT_TRUE(dialog.filterCheck->isChecked());
    EXPECT_EQ(dialog.filterCheck->text(), QStringLiteral("Filter digitized depths"));
    EXPECT_EQ(dialog.channelBox->currentText(), QStringLiteral("Lo Frequency"));
    EXPECT_EQ(dialog.channelBox->count(), 2);
    EXPECT_TRUE(dialog.channelBox->isEnabled());
    EXPECT_FALSE(dialog.startUnit->text().isEmpty());
    echotest::SaveScreen(dialog.grab().toImage(), QStringLiteral("bottom_detection_settings"));

    // Typed texts: a number, a leading number and no number (0).
    dialog.startEdit->clear();
    // The field is cleared first because key clicks insert at the cursor and would otherwise
    // extend the 2.5 already there.
    QTest::keyClicks(dialog.startEdit, QStringLiteral("1.25"));
    dialog.endEdit->clear();
    QTest::keyClicks(dialog.endEdit, QStringLiteral("7m"));
    dialog.thresholdEdit->clear();
    QTest::keyClicks(dialog.thresholdEdit, QStringLiteral("abc"));
    // Clicks 6 px from the left edge, on the tick box itself. The default click point is the
    // widget's centre, which can miss the clickable area when the layout stretches the check box
    // beyond its label.
    QTest::mouseClick(dialog.filterCheck, Qt::LeftButton, {}, QPoint(6, dialog.filterCheck->height() / 2));
    dialog.channelBox->setCurrentIndex(0);
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.bottomChannel, 1);
    EXPECT_EQ(settings.bottomSmoothing, 0);
    EXPECT_FLOAT_EQ(settings.bottomSearchMin, 1.25f);
    EXPECT_FLOAT_EQ(settings.bottomSearchMax, 7.0f);
    EXPECT_FLOAT_EQ(settings.bottomSearchThreshold, 0.0f);
    // The two stores differ on purpose: the profile keeps the text as typed ("7m", "abc"), while
    // the settings hold the parsed numbers (7.0 and 0.0).
    EXPECT_EQ(CProfile::GetString(kDetectionSection, QStringLiteral("RangeMax")), QStringLiteral("7m"));
    EXPECT_EQ(CProfile::GetString(kDetectionSection, QStringLiteral("Threshold")), QStringLiteral("abc"));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(CProfile::GetInt(kDetectionSection, QStringLiteral("Smoothing"), -1), 0);
    EXPECT_EQ(CProfile::GetInt(kDetectionSection, QStringLiteral("Channel"), -1), 1);
}

TEST(DialogBottomDetection, FixedChannelAndCancel)
{
    CProfile::DeleteSection(kDetectionSection);
    CBottomDetectionSettings settings;
    settings.sideScanSmoothing = 1; // the caller locks the channel
    const CBottomDetectionSettings before = settings;
    CDialogBottomDetection dialog(&settings);
    dialog.show();
    EXPECT_FALSE(dialog.channelBox->isEnabled());
    EXPECT_FALSE(dialog.channelLabel->isEnabled());
    // With the section deleted there is nothing to prefill, so the range field opens blank.
    EXPECT_TRUE(dialog.startEdit->text().isEmpty());
    // Gives Cancel a pending edit to discard; without it the unchanged settings below would prove
    // little.
    QTest::keyClicks(dialog.startEdit, QStringLiteral("3"));
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings, before);
    EXPECT_FALSE(CProfile::HasValue(kDetectionSection, QStringLiteral("RangeMin")));
}

// ---- the digitiser

QByteArray Record(char channel, quint32 timeOfDay)
{
    QByteArray h(58, '\0');
    h.replace(0, 8, "#HM8,1,M");
    // Overwrites the '1' at index 5 of the tag just copied, so this must come after the replace.
    h[5] = channel;
    // Stores the time with the high byte first: 36000000 is 0x02255100, so bytes 14 to 17 become
    // 02 25 51 00.
    for (int i = 0; i < 4; ++i)
        h[14 + i] = char(timeOfDay >> (24 - 8 * i));
    h[37] = 20;  // range 20 m
    h[51] = 100; // 100 samples
    // Bytes per sample. Like the sample count, this sets only the low byte of a high-byte-first
    // field; the zero fill supplies the high byte.
    h[53] = 2;
    QByteArray payload = h;
    for (int i = 0; i < 100; ++i) {
        // At 20 m over 100 samples each one covers 0.2 m, so the jump at sample 40 puts a strong
        // echo from 8 m down, just above the recorded depths of 8.5 and 9 m.
        const quint16 v = i < 40 ? 300 : 50000;
        payload.append(char(v >> 8));
        payload.append(char(v));
    }
    QByteArray prefix(26, '\0');
    prefix[0] = 1;
    // Counts header and samples but not the prefix, and is copied in the host's byte order.
    const quint32 length = static_cast<quint32>(payload.size());
    std::memcpy(prefix.data() + 22, &length, 4);
    return prefix + payload;
}

class DigitizerDialog : public ::testing::Test {
protected:
    // Writes a fresh recording for each test. A failed ASSERT here makes GoogleTest skip the test
    // body, so no dialog opens on half a project.
    void SetUp() override
    {
        const QString folder = bvtest::NewTempFolder(QStringLiteral("digitizer"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/RawData")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Modified")));
        raw = folder + QStringLiteral("/RawData/RAW00007.RAW");
        modified = folder + QStringLiteral("/Modified/RAW00007.RAW");
        CRawDataFile file;
        for (int i = 0; i < 20; ++i) {
            auto* d = new CRawDataDepth;
            // Half-second steps, matching the 500 ms between the BIN records below; the last depth
            // lies at t0 + 9.5.
            d->time = t0 + 0.5 * i;
            // Bit 1 marks a low frequency depth and bit 2 a high frequency one, so 3 means both
            // are present.
            d->flags = 3;
            d->depthLo = 9.0;
            d->depthHi = 8.5;
            file.AddRecord(d);
        }
        ASSERT_EQ(file.Save(&raw), 0);
        QFile bin(BinPathOfRawFile(raw));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        // Each ping gets one record per channel with the same time. The file is closed when SetUp
        // returns, so its data is on disk before a dialog reads it.
        for (int i = 0; i < 20; ++i) {
            bin.write(Record('1', 36000000 + 500 * i));
            bin.write(Record('2', 36000000 + 500 * i));
            bin.write(Record('5', 36000000 + 500 * i));
        }
    }

    // Lists flags and time of the depth records that still have a frequency bit set. A record that
    // lost both bits drops out, so the size of the list also counts.
    std::vector<std::pair<WORD, double>> Depths(CRawDataFile& file)
    {
        std::vector<std::pair<WORD, double>> out;
        for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord())
            if (r->type == RAWDATA_DEPTH && (r->flags & 3))
                out.emplace_back(r->flags, r->time);
        return out;
    }

    bvtest::CInstalledHost host;
    bvtest::CLogCapture services;
    QString raw, modified;
    const double t0 = 1700000000.0;
};

TEST_F(DigitizerDialog, FrequencyCyclesAndOkOnSubBottomWritesNothing)
{
    CDialogDigitizer d(raw, nullptr, nullptr, 9001);
    QStringList told;
    // Collects the messages so the test can count and read them.
    d.tell = [&told](const QString& text) { told << text; };
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.Channels(), (std::set<int>{1, 2, 5}));
    EXPECT_EQ(d.Channel(), 1);
    EXPECT_EQ(d.ReadOutText(CDialogDigitizer::kFileName), QStringLiteral("RAW00007"));
    EXPECT_EQ(d.ReadOutText(CDialogDigitizer::kTime), QStringLiteral("N/A"));
    EXPECT_EQ(d.Action(CDialogDigitizer::kFrequency)->toolTip(), QStringLiteral("Toggle sounder frequency"));
    std::vector<int> seen;
    std::vector<QString> names;
    // Starting at channel 1, three steps visit 2 and 5 and wrap round to 1.
    for (int i = 0; i < 3; ++i) {
        d.Action(CDialogDigitizer::kFrequency)->trigger();
        seen.push_back(d.Channel());
        names.push_back(d.ReadOutText(CDialogDigitizer::kChannelName));
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 1}));
    EXPECT_EQ(names, (std::vector<QString>{"Lo Frequency", "Sub Bottom", "Hi Frequency"}));
    // Two more steps, 1 to 2 to 5, reach the sub-bottom channel.
    d.Action(CDialogDigitizer::kFrequency)->trigger();
    d.Action(CDialogDigitizer::kFrequency)->trigger();
    ASSERT_EQ(d.Channel(), 5);
    // Digitising commands refuse the sub-bottom channel.
    d.Action(CDialogDigitizer::kAddPoints)->trigger();
    EXPECT_EQ(d.Mode(), 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Digitizer operations are disabled for this echosounder channel.")));
    // OK on this channel gives a second message but still closes the window, and no edited copy is
    // written.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(told.size(), 2);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(QFile::exists(modified));
}

TEST_F(DigitizerDialog, RemoveAllNoKeepsAndRightDragRemovesTheSelection)
{
    // Taken before the dialog opens, for the byte comparison at the end.
    const QByteArray recorded = [&] { QFile f(raw); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    CDialogDigitizer d(raw, nullptr, nullptr, 9001);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.Action(CDialogDigitizer::kFrequency)->trigger(); // channel 2
    ASSERT_EQ(d.Channel(), 2);
    // Remove all answered No changes nothing and records no step.
    d.ask = [](const QString&) { return false; };
    d.Action(CDialogDigitizer::kRemoveAll)->trigger();
    EXPECT_EQ(Depths(d.File()).size(), 20u);
    EXPECT_FALSE(d.History().CanUndo());

    // A right drag over the middle ten seconds and 8..10 m takes the low depths (9 m) there.
    CEchoGram* echo = d.EchoGram();
    QWindow* window = d.windowHandle();
    // WorldToScreen answers in the echogram's own pixels, while the events go to the top-level
    // window, so the point is mapped to the dialog.
    const QPoint from = echo->mapTo(&d, echo->WorldToScreen(t0 + 2.2, 8.0).toPoint());
    const QPoint to = echo->mapTo(&d, echo->WorldToScreen(t0 + 6.8, 10.0).toPoint());
    QTest::mouseMove(window, from);
    QTest::mousePress(window, Qt::RightButton, {}, from);
    // The moves between press and release make this a drag; a press and release on one spot counts
    // as a plain right click.
    QTest::mouseMove(window, from + QPoint(5, 5));
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::RightButton, {}, to);
    echotest::SaveScreen(d.grab().toImage(), QStringLiteral("digitizer_selection"));
    d.activateWindow();
    // Qt matches shortcuts only in the active window, so wait for activation before sending
    // Delete.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClick(echo, Qt::Key_Delete);
    int lowGone = 0;
    for (const auto& [flags, time] : Depths(d.File())) {
        const bool inside = time > t0 + 2.2 && time < t0 + 6.8;
        // The high depth of 8.5 m lies inside the box too, but channel 2 is shown, so only the low
        // bit goes: 3 becomes 2.
        EXPECT_EQ(flags, inside ? 2 : 3) << time - t0;
        lowGone += inside;
    }
    // The depths at 2.5, 3.0 and so on to 6.5 s make nine. A record that had lost both bits would
    // be absent from the list and lower this count.
    EXPECT_EQ(lowGone, 9);
    EXPECT_TRUE(d.History().CanUndo());
    d.Action(CDialogDigitizer::kUndo)->trigger();
    for (const auto& [flags, time] : Depths(d.File()))
        EXPECT_EQ(flags, 3);
    // Print: one landscape page named after the program.
    const QString pdf = QFileInfo(raw).absolutePath() + QStringLiteral("/echogram.pdf");
    // Stands in for the printer choice: it directs the output to a PDF file and returns true to go
    // ahead.
    d.choosePrinter = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    d.Action(CDialogDigitizer::kPrint)->trigger();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "/Page" is part of each pattern so that the page tree's "/Type /Pages"
    // is not counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    // Cancel writes nothing.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(modified));
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), recorded);
}

} // namespace

namespace {

TEST_F(DigitizerDialog, OkThatCannotSaveSaysSoAndStaysOpen)
{
    // "Modified" is a file here, so the edited copy cannot be written.
    const QString folder = QFileInfo(modified).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        // The inner scope closes the empty file before the dialog tries to save beneath its name.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Gives an empty array when the file cannot be opened, so a lost recording would fail the
    // comparison below.
    const auto bytesOf = [](const QString& path) { QFile f(path); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); };
    const QByteArray recorded = bytesOf(raw);
    CDialogDigitizer d(raw, nullptr, nullptr, 9001);
    QStringList told;
    d.tell = [&told](const QString& text) { told << text; };
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    ASSERT_EQ(told.size(), 1);
    // The file, the system's reason and what was kept.
    EXPECT_EQ(told[0], QStringLiteral("The edited depths could not be saved to [%1]: Not a directory. The recording [%2] is "
                                      "left as it was; the edits stay in this window.").arg(modified, raw));
    EXPECT_TRUE(d.isVisible());
    // QDialog::Rejected is 0 as well, so it is the visibility check above that shows the dialog
    // was not closed.
    EXPECT_EQ(d.result(), 0);
    // The failed save must not have replaced the blocking file with a folder.
    EXPECT_TRUE(QFileInfo(folder).isFile());
    EXPECT_EQ(bytesOf(raw), recorded);
}

} // namespace
