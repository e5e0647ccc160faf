// The matrix-from-drawing window driven as a user drives it: the drawing's layers in the tree,
// the remembered output and spacing, the checks before a run, a run that loads the matrix, and
// the layer without polylines that stops a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "AnsweredBoxes.h"
#include "acquisition/GlobalOptions.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/Layers.h"
#include "platform/Profile.h"
#include "processing/FileMatrix.h"
#include "processing/ui/DialogVectorToMatrix.h"
#include "project/Areas.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// A drawing as the reader takes it: layer table SOUTH, NORTH and NOTES; 3-D polylines on the first
// two (heights on z = x + y), a text on the third.
QByteArray Drawing(double size = 20.0)
{
    // DXF text comes in pairs, a group code on one line and its value on the next, so each piece
    // appended here has to hold whole pairs or the reader loses step with everything after it.
    QByteArray d = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (const char* name : {"SOUTH", "NORTH", "NOTES"})
        d += QByteArray("0\nLAYER\n2\n") + name + "\n70\n0\n62\n7\n";
    d += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    // The layer name goes on the POLYLINE, on each VERTEX and on the SEQEND that closes the list.
    // Flag 8 marks the polyline as 3-D and flag 32 marks its vertices as points of one.
    const auto polyline = [&d](const char* layer, std::initializer_list<std::pair<double, double>> points) {
        d += QByteArray("0\nPOLYLINE\n8\n") + layer + "\n66\n1\n70\n8\n";
        // The height is worked out from the position, so a surface through these points stays on
        // the one plane whichever way it is triangulated.
        for (const auto& [x, y] : points)
            d += QByteArray("0\nVERTEX\n8\n") + layer + "\n10\n" + QByteArray::number(x) + "\n20\n" +
                 QByteArray::number(y) + "\n30\n" + QByteArray::number(x + y) + "\n70\n32\n";
        d += QByteArray("0\nSEQEND\n8\n") + layer + "\n";
    };
    // With size 20 SOUTH gives the corners (0,0), (20,0) and (20,20), and NORTH adds the corner
    // (0,20) and the centre (10,10). It takes both layers to cover the whole square, which the
    // node counts in the tests rely on.
    polyline("SOUTH", {{0, 0}, {size, 0}, {size, size}});
    polyline("NORTH", {{0, size}, {size / 2, size / 2}});
    // NOTES holds an entity but no polyline, so it is listed in the tree and yet has nothing to
    // convert.
    d += "0\nTEXT\n8\nNOTES\n10\n5\n20\n5\n30\n0\n40\n1\n1\nnote\n";
    d += "0\nENDSEC\n0\nEOF\n";
    return d;
}

// Sets up the application, a project folder and the process-wide hooks the window works through.
// The hooks point at members of this struct, so the destructor has to clear them before the
// members go.
struct SVectorFixture {
    CSurveyApp app;
    bvtest::CLogCapture services;
    CLayers layers;
    CAreas areas;
    QString folder;
    QString drawing;
    SVectorFixture()
    {
        app.InitCollections();
        folder = bvtest::NewTempFolder();
        // The folder is made beforehand, so the tests can list it and tell an empty one from a
        // missing one.
        QDir().mkpath(folder + QStringLiteral("/Matrices"));
        services.SetDocument(folder + QStringLiteral("/survey.bvp"));
        SetAppServices(&services);
        ProjectLists().layers = &layers;
        ProjectLists().areas = &areas;
        drawing = folder + QStringLiteral("/heights.dxf");
        // The file is local to the constructor and closes at its end, which puts the drawing on
        // disk before a test opens a dialog on it.
        QFile file(drawing);
        file.open(QIODevice::WriteOnly);
        file.write(Drawing());
        // Settings outlive a dialog in the profile. Without this the default spacing and the
        // output prompt would depend on which test ran before.
        bvplatform::CProfile::DeleteSection(QString::fromLatin1(CDialogVectorToMatrix::kSection));
        // The reader table is static and belongs to no fixture, so it is filled here and emptied
        // again in the destructor.
        CLayers::SetReader(MAP_MATRIX, &CFileMatrix::ReadLayer);
    }
    ~SVectorFixture()
    {
        CLayers::SetReader(MAP_MATRIX, CLayerReader());
        ProjectLists().layers = nullptr;
        ProjectLists().areas = nullptr;
        SetAppServices(nullptr);
    }
};

// Controls carry their numeric id as object name, written in decimal. The id must exist and be of
// type T, since findChild gives null otherwise and the callers use the result directly.
template <class T> T* VectorControl(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

// Ticks the named layers and leaves the others as they are. To get exactly a given set, clear the
// earlier ticks first.
void CheckLayers(CDialogVectorToMatrix& dialog, const QStringList& names)
{
    QTreeWidget* tree = VectorControl<QTreeWidget>(&dialog, CDialogVectorToMatrix::IDC_LAYERS);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (names.contains(tree->topLevelItem(i)->text(0)))
            tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

bool RunVector(CDialogVectorToMatrix& dialog, const QString& output, const QString& spacing)
{
    QLineEdit* out = VectorControl<QLineEdit>(&dialog, CDialogVectorToMatrix::IDC_OUTPUT);
    out->setText(output);
    QLineEdit* edit = VectorControl<QLineEdit>(&dialog, CDialogVectorToMatrix::IDC_SPACING);
    // The old text is selected so that the first key replaces it. Typing sends real key events,
    // which pass through whatever validator the field has, while setText would bypass it.
    edit->selectAll();
    QTest::keyClicks(edit, spacing);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    // A run goes on after the click returns, so events are pumped until it ends, for at most 30
    // seconds. A refused run leaves nothing to wait for.
    EXPECT_TRUE(bvtest::PumpUntil([&] { return !dialog.IsRunning(); }, 30000)) << "the run did not end";
    // A dialog that was never accepted still has the result Rejected, so a refusal and a declined
    // question both come out as false.
    return dialog.result() == QDialog::Accepted;
}

TEST(VectorToMatrixWindow, LayersSettingsAndARun)
{
    SVectorFixture f;
    {
        // The inner block destroys this window before a second one is built at the end, so the
        // second has to get its values from the profile.
        CDialogVectorToMatrix dialog(&f.app, f.drawing);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Generate matrix from vector map"));
        QTreeWidget* tree = VectorControl<QTreeWidget>(&dialog, CDialogVectorToMatrix::IDC_LAYERS);
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        // The tree lists the layers by name, not in the drawing's table order of SOUTH, NORTH,
        // NOTES. Item 2 in the checks below is therefore SOUTH.
        EXPECT_EQ(names, (QStringList{QStringLiteral("NORTH"), QStringLiteral("NOTES"), QStringLiteral("SOUTH")}));
        EXPECT_EQ(VectorControl<QLineEdit>(&dialog, CDialogVectorToMatrix::IDC_SPACING)->text(), QStringLiteral("1.000"));
        EXPECT_EQ(VectorControl<QLineEdit>(&dialog, CDialogVectorToMatrix::IDC_OUTPUT)->text(),
                  QStringLiteral("<click 'Browse...' to select an output file>"));
        QTest::mouseClick(VectorControl<QPushButton>(&dialog, CDialogVectorToMatrix::IDC_SELECT_ALL), Qt::LeftButton);
        EXPECT_EQ(tree->topLevelItem(2)->checkState(0), Qt::Checked);
        QTest::mouseClick(VectorControl<QPushButton>(&dialog, CDialogVectorToMatrix::IDC_SELECT_NONE), Qt::LeftButton);
        EXPECT_EQ(tree->topLevelItem(2)->checkState(0), Qt::Unchecked);
        // Saving a pixmap does not create folders, so the target has to exist first.
        QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
        dialog.grab().save(QStringLiteral(BV_SCREENS_DIR "/vector_to_matrix_window.png"));

        // Checks before a run: the text of each refusal, nothing written.
        struct Refusal {
            const char* output;
            const char* spacing;
            const char* message;
        };
        // No layer is ticked during these runs, so the first three rows also show that file name
        // and spacing are checked before the layers. 10.01 and 0.09 lie just outside the range; 10
        // and 0.1 themselves are accepted by runs further on.
        const Refusal refusals[] = {
            {"<none>", "1.0", "You did not specify a valid filename."},
            {"depth.mtx", "10.01", "Invalid matrix spacing entered, please correct and try again."},
            {"depth.mtx", "0.09", "Invalid matrix spacing entered, please correct and try again."},
            {"depth.mtx", "1.0", "Please select at least one layer to generate sections from."},
        };
        for (const Refusal& r : refusals) {
            // A new collector for each row, so that a message from the row before cannot satisfy
            // this one.
            processingtest::CAnsweredBoxes boxes;
            EXPECT_FALSE(RunVector(dialog, QString::fromLatin1(r.output), QString::fromLatin1(r.spacing))) << r.output;
            ASSERT_FALSE(boxes.texts.isEmpty()) << r.spacing;
            EXPECT_EQ(boxes.texts.last(), QString::fromLatin1(r.message));
        }
        // A checked layer without polylines stops the run, though another has them.
        CheckLayers(dialog, {QStringLiteral("NOTES"), QStringLiteral("SOUTH")});
        {
            processingtest::CAnsweredBoxes boxes;
            EXPECT_FALSE(RunVector(dialog, QStringLiteral("depth.mtx"), QStringLiteral("1.0")));
            ASSERT_FALSE(boxes.texts.isEmpty());
            EXPECT_EQ(boxes.texts.last(),
                      QStringLiteral("The selected layer(s) do not contain (poly)lines suitable for conversion."));
        }
        // Covers all five refusals above at once: no file was written and no layer was loaded.
        EXPECT_TRUE(QDir(f.folder + QStringLiteral("/Matrices")).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(f.layers.GetCount(), 0);

        // Two layers with polylines, the name without a folder: into the Matrices folder, loaded.
        QTest::mouseClick(VectorControl<QPushButton>(&dialog, CDialogVectorToMatrix::IDC_SELECT_NONE), Qt::LeftButton);
        // The ticks were cleared just before, because NOTES would otherwise still be set from the
        // refused run and stop this one too.
        CheckLayers(dialog, {QStringLiteral("NORTH"), QStringLiteral("SOUTH")});
        processingtest::CAnsweredBoxes boxes;
        EXPECT_TRUE(RunVector(dialog, QStringLiteral("depth"), QStringLiteral("10"))) << boxes.texts.join('|').toStdString();
    }
    // The typed name was "depth", so both the folder and the .mtx extension were added by the run.
    const QString matrix = f.folder + QStringLiteral("/Matrices/depth.mtx");
    ASSERT_TRUE(QFile::exists(matrix));
    ASSERT_EQ(f.layers.GetCount(), 1);
    const CLayer* layer = f.layers.GetAt(0);
    EXPECT_EQ(layer->path, matrix);
    EXPECT_EQ(layer->kind, LAYER_MATRIX);
    // Spacing 10 over the 20 x 20 square: 3 x 3 nodes, all on the plane z = x + y.
    EXPECT_EQ(layer->sizeX, 3);
    EXPECT_EQ(layer->sizeY, 3);

    // The output and spacing come back from the profile.
    CDialogVectorToMatrix again(&f.app, f.drawing);
    // What comes back is the text as typed: neither the full path nor the extension is stored, and
    // the spacing reads "10", not "10.000".
    EXPECT_EQ(VectorControl<QLineEdit>(&again, CDialogVectorToMatrix::IDC_OUTPUT)->text(), QStringLiteral("depth"));
    EXPECT_EQ(VectorControl<QLineEdit>(&again, CDialogVectorToMatrix::IDC_SPACING)->text(), QStringLiteral("10"));
}

} // namespace

namespace {

TEST(VectorToMatrixWindow, DecliningTheSizeQuestionKeepsTheWindowAndWritesNothing)
{
    SVectorFixture f;
    // 250 x 250 at 0.1: 2501 x 2501 nodes, above the 5,000,000 that are asked about.
    QFile file(f.drawing);
    // Replaces the fixture's 20 x 20 drawing under the same name. This has to happen before the
    // dialog is constructed, and the file closed, so that the window reads the large one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Drawing(250.0));
    file.close();
    CDialogVectorToMatrix dialog(&f.app, f.drawing);
    dialog.show();
    CheckLayers(dialog, {QStringLiteral("NORTH"), QStringLiteral("SOUTH")});
    // Answers No to whatever is asked. 2501 x 2501 makes 6,255,001 nodes, so the size question
    // comes up.
    processingtest::CAnsweredBoxes boxes(QMessageBox::No);
    EXPECT_FALSE(RunVector(dialog, QStringLiteral("large.mtx"), QStringLiteral("0.1")));
    // Exactly one box: the question itself, with no error or notice following the No.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Using this matrix spacing with the selected area")));
    EXPECT_TRUE(dialog.isVisible());
    // OK must work again after the refusal, so the user can enter a coarser spacing in the same
    // window.
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("IDOK"))->isEnabled());
    EXPECT_TRUE(QDir(f.folder + QStringLiteral("/Matrices")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(f.layers.GetCount(), 0);
}

} // namespace

namespace {

TEST(VectorToMatrixWindow, TriangleLimitInMetresOnAMapInFeet)
{
    SVectorFixture f;
    // A map counted in US survey feet: the 200 m limit is some 656 ft.
    CCoordSys feet;
    ASSERT_EQ(f.app.cfg->LoadGrid(2227, feet), 0);
    // The map system is set before the window is built and run, so the run sees a map in feet.
    f.app.cfg->SetMapCoordSys(feet);
    ASSERT_NEAR(f.app.cfg->MetresToHorizontalUnits(200.0), 656.17, 0.01);
    // Four triangles of circumradius 300 ft: above 200, within 656.
    QFile file(f.drawing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each triangle joins one side of the square to its centre, with the right angle at the
    // centre. Its circumradius is half the side, 600 / 2 = 300, so a limit left at 200 without
    // conversion would drop all four.
    file.write(Drawing(600.0));
    file.close();
    CDialogVectorToMatrix dialog(&f.app, f.drawing);
    dialog.show();
    CheckLayers(dialog, {QStringLiteral("NORTH"), QStringLiteral("SOUTH")});
    processingtest::CAnsweredBoxes boxes;
    EXPECT_TRUE(RunVector(dialog, QStringLiteral("feet.mtx"), QStringLiteral("10"))) << boxes.texts.join('|').toStdString();
    ASSERT_EQ(f.layers.GetCount(), 1);
    // The spacing counts in map units as well: 600 / 10 + 1 = 61 nodes along a side.
    EXPECT_EQ(f.layers.GetAt(0)->sizeX, 61);
}

} // namespace
