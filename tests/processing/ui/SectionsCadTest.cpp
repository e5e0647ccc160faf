// Sections from a drawing's layers, driven as a user would: the layer list, the refusals, and
// the numbering after a clash answered with OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "AnsweredBoxes.h"
#include "processing/ui/DialogSectionsCad.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Layer XS: a flat polyline (0,0)-(100,0)-(100,50); layer NOTES: a text only.
QByteArray CadDrawing()
{
    // DXF text is pairs of lines, a group code and then its value, so each piece added here must
    // hold whole pairs. One line too many or too few would shift every pair after it.
    QByteArray d = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (const char* name : {"XS", "NOTES"})
        d += QByteArray("0\nLAYER\n2\n") + name + "\n70\n0\n62\n7\n";
    d += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    // Code 66 with 1 announces that vertices follow, and 70 with 0 leaves the polyline open. Three
    // vertices therefore give two segments, not three, and the count of sections at the end of the
    // test rests on that.
    d += "0\nPOLYLINE\n8\nXS\n66\n1\n70\n0\n";
    for (const auto& [x, y] : {std::pair{0, 0}, {100, 0}, {100, 50}})
        d += "0\nVERTEX\n8\nXS\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) + "\n";
    d += "0\nSEQEND\n8\nXS\n";
    // The text gives NOTES an entity that is no line, so the layer can be listed and ticked but
    // yields no section.
    d += "0\nTEXT\n8\nNOTES\n10\n5\n20\n5\n30\n0\n40\n1\n1\nnote\n";
    d += "0\nENDSEC\n0\nEOF\n";
    return d;
}

} // namespace

TEST(SectionsCadWindow, LayersRefusalsAndNumbering)
{
    CSurveyApp app;
    app.InitCollections();
    CAreas areas;
    auto* area = new CArea();
    area->name = QStringLiteral("HARBOUR");
    areas.Add(area);
    // The global list now points at a local object, so it has to be set back before the test
    // returns.
    ProjectLists().areas = &areas;
    auto* existing = new CSection(0, 0, 1, 1);
    // This is the name that prefix XS with the first number would produce, which sets up the clash
    // answered further down.
    existing->name = QStringLiteral("XS0001");
    app.sections->Add(existing);
    const QString path = bvtest::NewTempFolder(QStringLiteral("cad")) + QStringLiteral("/lines.dxf");
    {
        // The file object lives only in this block, so its destructor has flushed and closed the
        // drawing before LoadDrawing reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(CadDrawing());
    }

    CDialogSectionsCad dialog(&app);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QString::number(CDialogSectionsCad::IDC_FILENAME))->text(),
              QStringLiteral("<click 'Browse...' to select an input file>"));
    auto* clip = dialog.findChild<QComboBox*>(QString::number(CDialogSectionsCad::IDC_CLIP));
    // One entry stands for no area, followed by the single area added above.
    ASSERT_EQ(clip->count(), 2);
    EXPECT_EQ(clip->currentText(), QStringLiteral("N/A"));
    EXPECT_EQ(clip->itemText(1), QStringLiteral("HARBOUR"));
    QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("IDOK"));
    {
        // Message boxes are modal and would hold the test up; this helper answers them while it is
        // in scope and keeps their texts for comparison.
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CDialogSectionsCad::IDC_SELECT_ALL)),
                          Qt::LeftButton);
        EXPECT_EQ(boxes.texts,
                  QStringList{QStringLiteral("Please load an AutoCAD DXF file first, by clicking the 'Browse...' button.")});
    }
    dialog.LoadDrawing(path);
    QTreeWidget* tree = dialog.Layers();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // The drawing declares XS before NOTES, so the tree does not follow the order of the file. The
    // row indexes used below depend on this order.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("NOTES"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("XS"));
    bvtest::SaveScreen(&dialog, QStringLiteral("sections_from_dxf"));
    {
        processingtest::CAnsweredBoxes boxes;
        // The first click has no layer ticked and the second has only NOTES ticked, so the two
        // refusals are expected in that order.
        QTest::mouseClick(ok, Qt::LeftButton);
        tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("Please select at least one layer to generate sections from."),
                                            QStringLiteral("The selected layer(s) do not contain (poly)lines suitable "
                                                           "for conversion.")}));
    }
    // Neither refusal may have added a section; only the one made at the start is there.
    EXPECT_EQ(app.sections->GetCount(), 1);
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QString::number(CDialogSectionsCad::IDC_PREFIX)), QStringLiteral("XS"));
    {
        processingtest::CAnsweredBoxes boxes;
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("A section with the name 'XS0001' already exists.\nDo you want "
                                                          "to continue generating the section(s) using the first "
                                                          "available number ('XS0002') ?")});
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One section from the start plus two segments makes three. The count is asserted because the
    // lines below index into the list.
    ASSERT_EQ(app.sections->GetCount(), 3);
    // Sorted by centre x: the bottom segment (centre x 50) before the right one (centre x 100).
    EXPECT_EQ(app.sections->GetAt(1)->name, QStringLiteral("XS0002"));
    // The bottom segment runs from x 0 to 100, centre 50; the right one stands at x 100
    // throughout, centre 100.
    EXPECT_DOUBLE_EQ(app.sections->GetAt(1)->GetCentreX(), 50.0);
    EXPECT_EQ(app.sections->GetAt(2)->name, QStringLiteral("XS0003"));
    EXPECT_DOUBLE_EQ(app.sections->GetAt(2)->GetCentreX(), 100.0);
    ProjectLists().areas = nullptr;
}
