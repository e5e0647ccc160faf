// A recording of the Simulator plug-in exported through the HYPACK export window the file manager
// opens, and the HYPACK file imported again: every record the format carries comes back.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "SimulatorSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "exchange/ui/DialogExportHypack.h"
#include "exchange/ui/ExportDialogParts.h"
#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"
#include "geodesy/Cfg.h"
#include "processing/ui/AnsweredBoxes.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"

namespace {

// Records simulated data, exports it through the dialog, imports the written file and compares the
// two record lists held in memory. HypackKind picks the records of one type in their stored order,
// and the comparisons pair the k-th record of one side with the k-th of the other, so both sides
// must agree in count and order. Sizes are therefore asserted before a loop indexes the second
// list. The pointers returned point at the file's own records, so the file must outlive them.
std::vector<const CRawData*> HypackKind(const CRawDataFile& file, WORD type)
{
    std::vector<const CRawData*> out;
    for (const CRawData* r : file.records)
        if (r->type == type)
            out.push_back(r);
    return out;
}

} // namespace

TEST(HypackRoundTrip, SimulatorRecordingExportedAndImportedUnchanged)
{
    apptest::WriteSimulatorPreferences();
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInWithSimulator(app, objects));
    CCoordSys utm;
    ASSERT_EQ(app.cfg->LoadGrid(32631, utm), 0);
    app.cfg->SetMapCoordSys(utm);
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("hypackround"), QStringLiteral("Round.prj"),
                                                    &project));
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
    ASSERT_NO_FATAL_FAILURE(apptest::StartSimulator(app));
    frame->OnToggleRecording();
    ASSERT_TRUE(app.options->recording);
    CRawDataFile* recording = frame->GetActiveRawDataFile();
    ASSERT_NE(recording, nullptr);
    // Waits up to 60 seconds for eight depth records, counting them afresh at each poll. The other
    // sensors record meanwhile, and the position check below needs at least four records.
    ASSERT_TRUE(shelltest::PumpUntil([&] { return HypackKind(*recording, RAWDATA_DEPTH).size() >= 8; }, 60000));
    frame->OnToggleRecording();
    app.StopPlugins();
    // A reference, not a copy: the export and the comparisons use the same recording object, so
    // recording is switched off and the plug-ins are stopped first.
    const CRawDataFile& original = *recording;

    // The export window, as the file manager opens it with the selected file.
    const QString out = project + QStringLiteral("/HypackOut");
    ASSERT_TRUE(QDir().mkpath(out));
    QStringList opened;
    // Catches the request to show the output folder. The function holds a reference to the local
    // list opened, so it is taken out again once the dialog has closed.
    exportparts::openFolder = [&opened](const QString& f) { opened << f; };
    // The dialog receives its files as one string of names, each ended by a semicolon, through the
    // pointer given to RunDialog.
    QString names = recording->name + QLatin1Char(';');
    QStringList boxes;
    bvtest::RunDialog([&] { return app.RunDialog(QStringLiteral("CDialogExportHypack"), frame.get(),
                                                 QStringLiteral("Export HYPACK"), &names); },
                      [&](QDialog* dialog) {
                          auto* hypack = dynamic_cast<CDialogExportHypack*>(dialog);
                          ASSERT_NE(hypack, nullptr);
                          hypack->SetOutputFolder(out);
                          // Must exist before the click, because the export's message box is modal
                          // and has to be answered while the click is still running. Its texts are
                          // copied out before it goes out of scope.
                          processingtest::CAnsweredBoxes answered;
                          QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
                          boxes = answered.texts;
                      });
    exportparts::openFolder = nullptr;
    EXPECT_EQ(boxes, QStringList{"Successfully exported one or more raw data file(s) as HYPACK raw data."});
    EXPECT_EQ(opened, QStringList{out});
    const QStringList written = QDir(out).entryList({QStringLiteral("*.raw")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);

    // Imported again into the project.
    CRawDataImport run;
    // The importer works with the application's own configuration, where grid 32631 was set as the
    // map system, so eastings and northings can be compared with the recorded ones.
    run.cfg = app.cfg.get();
    run.formatCode = IMPORT_FORMAT_HYPACK;
    run.selectedFiles = {out + QLatin1Char('/') + written[0]};
    CRawDataFiles files;
    // Exactly one file must have been imported before the first entry is taken from the list
    // below.
    ASSERT_EQ(run.ImportFiles(&files, project).imported, 1);
    const CRawDataFile& back = *files.Files()[0];

    const auto positions = HypackKind(original, RAWDATA_POSITION);
    const auto positionsBack = HypackKind(back, RAWDATA_POSITION);
    ASSERT_GE(positions.size(), 4u);
    ASSERT_EQ(positionsBack.size(), positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const auto* a = static_cast<const CRawDataPosition*>(positions[k]);
        const auto* b = static_cast<const CRawDataPosition*>(positionsBack[k]);
        // Half a unit of the third decimal: a time of 12.3456 that comes back as 12.346 differs by
        // 0.0004 and passes.
        EXPECT_NEAR(b->time, a->time, 0.0005);
        EXPECT_NEAR(b->latitude, a->latitude, 1e-8);
        EXPECT_NEAR(b->longitude, a->longitude, 1e-8);
        EXPECT_NEAR(b->ellipsoidHeight, a->ellipsoidHeight, 0.0005);
        EXPECT_NEAR(b->easting, a->easting, 0.01);
        EXPECT_NEAR(b->northing, a->northing, 0.01);
    }
    // The start markers a saved file gets are no soundings.
    const auto soundings = [](const CRawDataFile& file) {
        std::vector<const CRawData*> depths;
        // The same filter runs on both sides, so a depth record with other flags neither changes
        // the counts nor shifts the pairing.
        for (const CRawData* r : HypackKind(file, RAWDATA_DEPTH))
            if (r->flags == 2 || r->flags == 3)
                depths.push_back(r);
        return depths;
    };
    const auto depths = soundings(original);
    const auto depthsBack = soundings(back);
    ASSERT_EQ(depthsBack.size(), depths.size());
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const auto* a = static_cast<const CRawDataDepth*>(depths[k]);
        const auto* b = static_cast<const CRawDataDepth*>(depthsBack[k]);
        EXPECT_NEAR(b->time, a->time, 0.0005);
        EXPECT_EQ(b->flags, a->flags);
        EXPECT_NEAR(b->depthHi, a->depthHi, 0.005);
        EXPECT_NEAR(b->depthLo, a->depthLo, 0.005);
    }
    // The format keeps one heading per line: the recorded true heading comes back as the
    // heading of the line.
    const auto headings = HypackKind(original, RAWDATA_HEADING);
    const auto headingsBack = HypackKind(back, RAWDATA_HEADING);
    ASSERT_EQ(headingsBack.size(), headings.size());
    // Different fields are compared on purpose: the true heading of the recording against the
    // magnetic heading field of the imported record.
    for (std::size_t k = 0; k < headings.size(); ++k)
        EXPECT_NEAR(static_cast<const CRawDataHeading*>(headingsBack[k])->magneticHeading,
                    static_cast<const CRawDataHeading*>(headings[k])->trueHeading, 0.0005);
    // Motion records are matched by number only, not by value.
    EXPECT_EQ(HypackKind(back, RAWDATA_MOTION).size(), HypackKind(original, RAWDATA_MOTION).size());
}
