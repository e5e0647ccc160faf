// The vessel shape designer's main frame driven as a user drives it: snapping, drawing, the
// design commands and their dialogs, the unit change, the drawing import against ogrinfo, the
// object tree, the document and its unsaved changes, and a picture of each view.
#include "HullShaper/HullShaperApp.h"
#include "HullShaper/HullShaperView.h"
#include "HullShaper/MainFrame.h"
#include "HullShaper/ObjectView.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "platform/PlatformPaths.h"
#include "support/CustomizeSupport.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

namespace {

// A frame on a new design with the default grid (shown, snap 2.5), its view 400 by 400 pixels
// over the default window (-100 to 100): half a unit a pixel.
struct CFrame {
    CHullShaperApp app;
    CMainFrame frame{app};
    explicit CFrame(bool show = true)
    {
        CHullShaperApp::SetGridSettings(GridSettings{});
        app.NewDesign();
        frame.View()->setFixedSize(400, 400);
        if (show) {
            frame.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        }
        app.viewPort.SetDefaultView();
        app.viewPort.SetScreenSize(400, 400);
    }
    CShapePolyline* AddPolyline(int32_t view, std::initializer_list<std::pair<double, double>> points)
    {
        auto* line = new CShapePolyline;
        for (auto [x, y] : points)
            line->AddPoint(x, y, 0.0);
        app.FindOrCreateShapes(view)->Add(line);
        app.Notify(UM_DESIGN_TREE);
        return line;
    }
    CShapeVertex* Vertex(int32_t view, unsigned line, unsigned index)
    {
        CShapes* list = app.FindShapes(view);
        CShape* s = list ? list->GetAt(line) : nullptr;
        return s ? s->GetVertex(index) : nullptr;
    }
    // Runs the command, driving the modal dialog it opens with action.
    void Command(int id, const std::function<void(QDialog*)>& action)
    {
        bvtest::RunDialog([this, id] { frame.OnCommand(id); return 0; }, action);
    }
};

template <class T>
T* Child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Clicks the button of the message box that shows next.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            AnswerNextMessageBox(button, text);
            return;
        }
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

QTreeWidgetItem* TreeItem(CObjectView* pane, const QStringList& path)
{
    QTreeWidget* tree = pane->Tree();
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == path.first())
            item = tree->topLevelItem(i);
    for (int k = 1; item && k < path.size(); ++k) {
        QTreeWidgetItem* next = nullptr;
        bool ok = false;
        const int index = path[k].toInt(&ok);
        for (int i = 0; !next && i < item->childCount(); ++i)
            if (ok ? i == index : item->child(i)->text(0) == path[k])
                next = item->child(i);
        item = next;
    }
    return item;
}

void TriggerTreeMenu(CObjectView* pane, QTreeWidgetItem* item, const QString& text)
{
    std::unique_ptr<QMenu> menu(pane->CreateContextMenu(item));
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    FAIL() << "no menu item " << text.toStdString();
}

int CountPolylines(CShapes* list)
{
    int n = 0;
    for (unsigned i = 0; list && i < list->GetCount(); ++i)
        n += list->GetAt(i) && list->GetAt(i)->GetType() == CShape::TypePolyline;
    return n;
}

// Whether a pixel next to p (within one) is near the colour: antialiased edges of thin lines
// cover pixels in part, so the default tolerance takes a half-covered pixel.
bool IsColour(const QImage& image, QPoint p, QRgb rgb, int tolerance = 130)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb c = image.pixel(p.x() + dx, p.y() + dy);
            if (std::abs(qRed(c) - qRed(rgb)) <= tolerance && std::abs(qGreen(c) - qGreen(rgb)) <= tolerance &&
                std::abs(qBlue(c) - qBlue(rgb)) <= tolerance)
                return true;
        }
    return false;
}

} // namespace

// Snapping rounds to the nearest multiple of the snap spacing, exact halves toward zero; the
// cursor pane shows the snapped position. A spacing of 0 leaves the axis free and the grid dialog
// refuses it.
TEST(HullShaperFrame, SnapTableAndZeroSpacing)
{
    CFrame f;
    struct Case {
        double in, spacing, out;
    } cases[] = {{1.25, 2.5, 0.0},  {1.26, 2.5, 2.5},  {-1.26, 2.5, -2.5}, {-1.25, 2.5, 0.0}, {3.75, 2.5, 2.5},
                 {3.76, 2.5, 5.0},  {-7.4, 2.5, -7.5}, {0.3, 0.25, 0.25},  {5.0, 2.5, 5.0},   {1.26, 0.0, 1.26},
                 {1.26, -2.5, 1.26}};
    for (const Case& c : cases) {
        GridSettings g;
        g.spacingSnapX = g.spacingSnapY = c.spacing;
        double x = c.in, y = -c.in;
        CHullShaperApp::SnapToGrid(x, y, g);
        EXPECT_DOUBLE_EQ(x, c.out) << c.in << " / " << c.spacing;
        EXPECT_DOUBLE_EQ(y, c.out == 0.0 ? 0.0 : -c.out) << c.in << " / " << c.spacing;
        g.snap = false;
        x = c.in;
        CHullShaperApp::SnapToGrid(x, y, g);
        EXPECT_EQ(x, c.in);
    }

    // Pixel (203, 199) is world (1.5, 0.5): the pane shows it snapped.
    QTest::mouseMove(f.frame.View(), QPoint(203, 199));
    EXPECT_EQ(f.frame.StatusPane(1)->text(), QStringLiteral("X: +02.50 Y: +00.00"));
    // Toggle snap: the raw position.
    f.frame.OnCommand(32783);
    EXPECT_FALSE(f.frame.Action(32783)->isChecked());
    QTest::mouseMove(f.frame.View(), QPoint(204, 199));
    EXPECT_EQ(f.frame.StatusPane(1)->text(), QStringLiteral("X: +02.00 Y: +00.50"));
    f.frame.OnCommand(32783);

    // The grid dialog: 0 is refused with a message and the dialog stays; 0.015 is stored as 0.01.
    f.Command(32818, [](QDialog* d) {
        EXPECT_EQ(Child<QLineEdit>(d, "1009")->text(), QStringLiteral("2.50"));
        EXPECT_TRUE(Child<QCheckBox>(d, "1001")->isChecked());
        Child<QLineEdit>(d, "1009")->setText(QStringLiteral("0"));
        QString message;
        AnswerNextMessageBox(QMessageBox::Ok, &message);
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(message, QStringLiteral("The snap spacing must be at least 0.01."));
        // Unchecking "Snap to grid" disables its spacings.
        Child<QCheckBox>(d, "1001")->click();
        EXPECT_FALSE(Child<QLineEdit>(d, "1009")->isEnabled());
        Child<QCheckBox>(d, "1001")->click();
        Child<QLineEdit>(d, "1009")->setText(QStringLiteral("0.015"));
        Child<QLineEdit>(d, "1012")->setText(QStringLiteral("4"));
        d->accept();
        EXPECT_FALSE(d->isVisible());
    });
    GridSettings g;
    CHullShaperApp::GetGridSettings(g);
    EXPECT_DOUBLE_EQ(g.spacingSnapX, 0.01);
    EXPECT_DOUBLE_EQ(g.spacingSnapY, 4.0);
    EXPECT_DOUBLE_EQ(g.spacingShowX, 2.5);
}

// A polyline drawn with the mouse: each left click adds a snapped vertex, a click on an existing
// vertex selects it instead, the right click hands the line to the view's list and marks the
// design modified; then a rotation and a save (the memcheck case).
TEST(HullShaperFrame, DrawRotateAndSave)
{
    CFrame f;
    CHullShaperView* view = f.frame.View();
    f.frame.OnCommand(32788);
    EXPECT_TRUE(f.frame.Action(32788)->isChecked());
    EXPECT_FALSE(f.app.doc.IsModified());
    // Pixels (204, 196) and (220, 180): world (2, 2) and (10, 10).
    for (QPoint p : {QPoint(204, 196), QPoint(220, 180)}) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, {}, p);
    }
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_FALSE(f.frame.Action(32788)->isChecked());
    ASSERT_EQ(CountPolylines(f.app.FindShapes(VIEW_TOP)), 1);
    ASSERT_EQ(f.app.FindShapes(VIEW_TOP)->GetAt(0)->GetVertexCount(), 2u);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->x, 2.5);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->y, 2.5);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 1)->x, 10.0);
    EXPECT_TRUE(f.app.doc.IsModified());
    EXPECT_TRUE(f.frame.isWindowModified());
    EXPECT_EQ(TreeItem(f.frame.ObjectView(), {"Vessel Design", "TOP", "Polyline", "0"})->text(0),
              QStringLiteral("+2.500,+2.500,+0.000"));

    // A click on the GNSS antenna (10, 0) while drawing selects it instead of adding a vertex.
    f.frame.OnCommand(32788);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(221, 199));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(300, 300));
    ASSERT_EQ(CountPolylines(f.app.FindShapes(VIEW_TOP)), 2);
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP)->GetAt(1)->GetVertexCount(), 0u);

    // Rotate left by the free angle of 90 degrees.
    f.Command(32778, [](QDialog* d) {
        EXPECT_TRUE(Child<QRadioButton>(d, "1022")->isChecked());
        Child<QRadioButton>(d, "1016")->click();
        Child<QLineEdit>(d, "1017")->setText(QStringLiteral("90"));
        d->accept();
    });
    EXPECT_NEAR(f.Vertex(VIEW_TOP, 0, 1)->x, -10.0, 1e-12);
    EXPECT_NEAR(f.Vertex(VIEW_TOP, 0, 1)->y, 10.0, 1e-12);

    const QString path = bvtest::NewTempFolder() + QStringLiteral("/drawn.xml");
    ASSERT_TRUE(f.frame.SaveDocument(path));
    EXPECT_FALSE(f.app.doc.IsModified());
    EXPECT_EQ(f.frame.windowTitle(), QStringLiteral("drawn.xml[*] - HullShaper"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("   <vertex x=\"-10.000\" y=\"10.000\" z=\"0.000\" />\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("  <polyline>\n  </polyline>\n")) << text.toStdString();
}

// Rotation turns counter-clockwise for positive angles; mirroring changes one sign; a scale of 0
// and a rotation by nothing change no coordinate (the latter still counts as an edit).
TEST(HullShaperFrame, RotateMirrorScaleMove)
{
    CFrame f(false);
    struct Case {
        int command;
        int preset;            // radio id, or 0 for the free angle
        const char* angle;     // text of the free angle
        const char* direction; // radio id of the direction, or null for the preset direction
        double x, y;           // where (1, 0) goes
        bool modified;
    } cases[] = {
        {32779, 1013, nullptr, nullptr, 0, -1, true},  {32778, 1013, nullptr, nullptr, 0, 1, true},
        {32779, 1014, nullptr, nullptr, -1, 0, true},  {32779, 1015, nullptr, nullptr, 0, 1, true},
        {32778, 1016, "45", nullptr, std::sqrt(0.5), std::sqrt(0.5), true},
        {32778, 1016, "90", "1021", 0, -1, true},      {32779, 1016, "0", nullptr, 1, 0, true},
        {32779, 1016, "abc", nullptr, 1, 0, true},
    };
    for (const Case& c : cases) {
        f.app.NewDesign();
        f.AddPolyline(VIEW_TOP, {{1.0, 0.0}});
        f.Command(c.command, [&c](QDialog* d) {
            Child<QRadioButton>(d, QByteArray::number(c.preset).constData())->click();
            if (c.angle)
                Child<QLineEdit>(d, "1017")->setText(QLatin1String(c.angle));
            if (c.direction)
                Child<QRadioButton>(d, c.direction)->click();
            d->accept();
        });
        EXPECT_NEAR(f.Vertex(VIEW_TOP, 0, 0)->x, c.x, 1e-12) << c.command << " " << c.preset;
        EXPECT_NEAR(f.Vertex(VIEW_TOP, 0, 0)->y, c.y, 1e-12) << c.command << " " << c.preset;
        EXPECT_EQ(f.app.doc.IsModified(), c.modified);
    }

    // Mirror: vertically twice restores, horizontally changes x only; reference points stay.
    f.app.NewDesign();
    f.AddPolyline(VIEW_TOP, {{3.0, 4.0}, {-1.0, 2.0}});
    f.frame.OnCommand(32776);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->y, -4.0);
    EXPECT_TRUE(f.app.doc.IsModified());
    f.frame.OnCommand(32776);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->y, 4.0);
    f.frame.OnCommand(32777);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->x, -3.0);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->y, 4.0);
    EXPECT_EQ(f.app.gps.x, 10.0);

    // Scale 0 and Cancel change nothing and leave the design unmodified; 2 doubles everything.
    f.app.doc.SetModifiedFlag(false);
    f.Command(32775, [](QDialog* d) {
        EXPECT_EQ(Child<QLineEdit>(d, "1011")->text(), QStringLiteral("1.00"));
        Child<QLineEdit>(d, "1011")->setText(QStringLiteral("0"));
        d->accept();
    });
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->x, -3.0);
    EXPECT_FALSE(f.app.doc.IsModified());
    f.Command(32775, [](QDialog* d) {
        Child<QLineEdit>(d, "1011")->setText(QStringLiteral("2"));
        d->accept();
    });
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 1)->x, 2.0);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 1)->y, 4.0);
    EXPECT_TRUE(f.app.doc.IsModified());
    f.Command(32781, [](QDialog* d) {
        EXPECT_EQ(Child<QLineEdit>(d, "1024")->text(), QStringLiteral("0.00"));
        Child<QLineEdit>(d, "1024")->setText(QStringLiteral("1.5"));
        Child<QLineEdit>(d, "1025")->setText(QStringLiteral("-1"));
        d->accept();
    });
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 1)->x, 3.5);
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 1)->y, 3.0);

    // A view without a list: mirror, scale and move do nothing and mark nothing.
    f.frame.OnCommand(32805);
    f.app.doc.SetModifiedFlag(false);
    f.frame.OnCommand(32777);
    EXPECT_FALSE(f.app.doc.IsModified());
    EXPECT_EQ(f.app.FindShapes(VIEW_BOTTOM), nullptr);
}

// Feet for metres with Yes converts every coordinate of the design; with No only the unit code
// changes. The dialogs and the units pane show the unit's names.
TEST(HullShaperFrame, UnitChangeConvertsEverything)
{
    for (bool yes : {true, false}) {
        CFrame f(false);
        f.AddPolyline(VIEW_TOP, {{3.048, -3.048}});
        f.AddPolyline(VIEW_FRONT, {{0.0, 3.048}});
        f.app.gps = CShapeVertex(3.048, 0.0, 0.0);
        f.app.piv = CShapeVertex(0.0, 0.0, 3.048);
        CAnchor* anchor = f.app.anchors.CreateAnchor();
        anchor->attachmentX = -3.048;
        f.frame.OnUser(UM_DESIGN_REDRAW);
        EXPECT_EQ(f.frame.StatusPane(2)->text(), QStringLiteral("Units: metre"));
        QString question;
        f.Command(32819, [&](QDialog* d) {
            auto* list = Child<QListWidget>(d, "1000");
            ASSERT_TRUE(list->currentItem());
            EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toInt(), 9001);
            const auto feet = list->findItems(QStringLiteral("foot"), Qt::MatchExactly);
            ASSERT_EQ(feet.size(), 1);
            list->setCurrentItem(feet.first());
            AnswerNextMessageBox(yes ? QMessageBox::Yes : QMessageBox::No, &question);
            d->accept();
        });
        EXPECT_EQ(question, QStringLiteral("The unit setting has changed. Do you want to convert all coordinates to the new units ?"));
        EXPECT_EQ(f.app.unitCode, 9002);
        EXPECT_TRUE(f.app.doc.IsModified());
        const double v = yes ? 10.0 : 3.048;
        EXPECT_NEAR(f.Vertex(VIEW_TOP, 0, 0)->x, v, 1e-12);
        EXPECT_NEAR(f.Vertex(VIEW_TOP, 0, 0)->y, -v, 1e-12);
        EXPECT_NEAR(f.Vertex(VIEW_FRONT, 0, 0)->y, v, 1e-12);
        EXPECT_NEAR(f.app.gps.x, v, 1e-12);
        EXPECT_NEAR(f.app.piv.z, v, 1e-12);
        EXPECT_NEAR(f.app.anchors.GetAt(0)->attachmentX, -v, 1e-12);
        EXPECT_EQ(f.frame.StatusPane(2)->text(), QStringLiteral("Units: foot"));
        // The unit labels of the dialogs carry the short name.
        f.Command(32780, [](QDialog* d) {
            EXPECT_EQ(Child<QLabel>(d, "1004")->text(), QStringLiteral("ft"));
            d->reject();
        });
    }
    // No selection: the message, the dialog stays open.
    CFrame f(false);
    f.Command(32819, [](QDialog* d) {
        Child<QListWidget>(d, "1000")->clearSelection();
        Child<QListWidget>(d, "1000")->setCurrentItem(nullptr);
        QString message;
        AnswerNextMessageBox(QMessageBox::Ok, &message);
        d->accept();
        EXPECT_EQ(message, QStringLiteral("Please select an unit from the list first !"));
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(f.app.unitCode, 9001);
}

// The offsets dialog: the points shown with three decimals; OK sets z of the antenna, transducer
// and motion sensor to 0 and keeps the pivot's z.
TEST(HullShaperFrame, OffsetsDialog)
{
    CFrame f(false);
    f.app.gps = CShapeVertex(1.5, 2.0, 7.0);
    f.app.piv = CShapeVertex(0.0, 10.0, 3.0);
    f.Command(32780, [](QDialog* d) {
        EXPECT_EQ(Child<QLineEdit>(d, "1027")->text(), QStringLiteral("1.500"));
        EXPECT_EQ(Child<QLineEdit>(d, "1031")->text(), QStringLiteral("0.000"));
        EXPECT_EQ(Child<QLineEdit>(d, "1003")->text(), QStringLiteral("3.000"));
        Child<QLineEdit>(d, "1030")->setText(QStringLiteral("-4.25"));
        d->accept();
    });
    EXPECT_EQ(f.app.gps.x, 1.5);
    EXPECT_EQ(f.app.gps.z, 0.0);
    EXPECT_EQ(f.app.txd.x, -4.25);
    EXPECT_EQ(f.app.piv.z, 3.0);
    EXPECT_TRUE(f.app.doc.IsModified());
}

namespace {
// Lines of every kind the drawing reader turns into polylines, and a point and a text that it
// turns into other shapes.
const char* const kDrawingScript = R"(
import sys, ezdxf
doc = ezdxf.new()
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0))
msp.add_lwpolyline([(0, 0), (5, 5), (10, 0)])
msp.add_polyline3d([(1, 1, 1), (2, 2, 2), (3, 1, 0)])
msp.add_point((4, 4))
msp.add_text('HULL', dxfattribs={'insert': (2, 8)})
doc.saveas(sys.argv[1])
)";

int OgrLineStrings(const QString& path)
{
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), path}, {}, &code);
    if (code != 0)
        return -1;
    return static_cast<int>(QString::fromUtf8(out).count(QRegularExpression(QStringLiteral("^  LINESTRING"),
                                                                             QRegularExpression::MultilineOption)));
}
} // namespace

// The import adds every shape of the drawing to the current view; the tree and the saved file
// hold as many polylines as ogrinfo lists lines.
TEST(HullShaperFrame, DxfImportMatchesOgrinfo)
{
    BV_REQUIRE_PEER("ogrinfo");
    BV_REQUIRE_PEER("/usr/bin/python3");
    const QString dir = bvtest::NewTempFolder();
    const QString drawn = dir + QStringLiteral("/hull.dxf");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kDrawingScript), drawn}, {},
                       &code);
    if (code != 0) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "peer python3-ezdxf is missing";
        GTEST_SKIP() << "peer python3-ezdxf is missing";
    }
    QStringList drawings{drawn};
    const QString shared = bvtest::SharedTestData(QStringLiteral("dxf/mtext-test.dxf"));
    if (QFile::exists(shared))
        drawings << shared;
    for (const QString& path : drawings) {
        CFrame f(false);
        f.frame.OnCommand(32807); // REAR
        const int expected = OgrLineStrings(path);
        ASSERT_GE(expected, 0) << path.toStdString();
        f.Command(32772, [&path](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_TRUE(files);
            // Typed as a user would: selectFile leaves the name field alone once it has the focus.
            auto* typed = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(typed);
            typed->setText(path);
            d->accept();
        });
        CShapes* rear = f.app.FindShapes(VIEW_REAR);
        ASSERT_TRUE(rear) << path.toStdString();
        EXPECT_EQ(CountPolylines(rear), expected) << path.toStdString();
        EXPECT_GT(static_cast<int>(rear->GetCount()), expected) << "points and texts come too";
        EXPECT_TRUE(f.app.doc.IsModified());
        EXPECT_EQ(TreeItem(f.frame.ObjectView(), {"Vessel Design", "REAR"})->childCount(), expected);
        const QString saved = dir + QStringLiteral("/imported.xml");
        ASSERT_TRUE(f.frame.SaveDocument(saved));
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count("<polyline>"), expected);
    }
    // A drawing that cannot be read leaves the design as it was.
    CFrame f(false);
    const QString broken = dir + QStringLiteral("/broken.dxf");
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("0\nSECTION\nnot a code\n");
    b.close();
    QString told;
    AnswerNextMessageBox(QMessageBox::Ok, &told);
    f.Command(32772, [&broken](QDialog* d) {
        auto* typed = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(typed);
        typed->setText(broken);
        d->accept();
    });
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP), nullptr);
    EXPECT_FALSE(f.app.doc.IsModified());
    // The user is told which file, why, and that nothing changed.
    EXPECT_EQ(told.toStdString(), QStringLiteral("The AutoCAD DXF file [%1] could not be read: the line holds no group code "
                                                 "(line 3). Nothing of it was imported; the design is left as it was.")
                                      .arg(broken)
                                      .toStdString());
    // The reader's failure reaches the shared trace file.
    const QString tracePath = bvplatform::CommonDataFolder() + QStringLiteral("/Tracing/Trace_General.txt");
    EXPECT_TRUE(bvtest::PumpUntil(
        [&tracePath] {
            QFile trace(tracePath);
            return trace.open(QIODevice::ReadOnly) && trace.readAll().contains("broken.dxf");
        },
        10000));
}

// Dragging a vertex, a reference point and an anchor with the mouse (snapped, marked modified,
// the tree rebuilt); the cursor modes; "Show all shapes" and the mouse wheel.
TEST(HullShaperFrame, DragZoomAndShowAll)
{
    CFrame f;
    CHullShaperView* view = f.frame.View();
    f.AddPolyline(VIEW_TOP, {{-20.0, -20.0}, {-20.0, 20.0}});
    CAnchor* anchor = f.app.anchors.CreateAnchor();
    anchor->attachmentX = 30.0;
    anchor->attachmentY = -30.0;
    struct Case {
        QPoint from, to;       // pixels
        double *x, *y;         // what moves
        double wx, wy;         // where it ends (snapped)
    } cases[] = {
        {QPoint(160, 160), QPoint(151, 141), &f.Vertex(VIEW_TOP, 0, 1)->x, &f.Vertex(VIEW_TOP, 0, 1)->y, -25.0, 30.0},
        {QPoint(220, 200), QPoint(241, 200), &f.app.gps.x, &f.app.gps.y, 20.0, 0.0},
        {QPoint(260, 260), QPoint(261, 281), &anchor->attachmentX, &anchor->attachmentY, 30.0, -40.0},
    };
    for (const Case& c : cases) {
        f.app.doc.SetModifiedFlag(false);
        QTest::mouseMove(view, c.from);
        QTest::mousePress(view, Qt::LeftButton, {}, c.from);
        QTest::mouseMove(view, (c.from + c.to) / 2);
        QTest::mouseMove(view, c.to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, c.to);
        EXPECT_EQ(*c.x, c.wx) << c.from.x();
        EXPECT_EQ(*c.y, c.wy) << c.from.x();
        EXPECT_TRUE(f.app.doc.IsModified());
        EXPECT_EQ(view->HitKind(), HIT_NONE);
    }
    EXPECT_EQ(TreeItem(f.frame.ObjectView(), {"Vessel Design", "TOP", "Polyline", "1"})->text(0),
              QStringLiteral("-25.000,+30.000,+0.000"));

    // Zoom in at a click: an eighth off each side; zoom out: a sixth on; move: the click centres.
    f.frame.OnCommand(32784);
    EXPECT_TRUE(f.frame.Action(32784)->isChecked());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_DOUBLE_EQ(f.app.viewPort.GetMaxX() - f.app.viewPort.GetMinX(), 150.0);
    f.frame.OnCommand(32787);
    EXPECT_FALSE(f.frame.Action(32784)->isChecked());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300));
    double cx = 0.0, cy = 0.0;
    f.app.viewPort.GetCenter(cx, cy);
    EXPECT_NEAR(cx, 50.0 + 37.5, 1e-9);
    // The wheel backwards zooms out.
    const double before = f.app.viewPort.GetMaxX() - f.app.viewPort.GetMinX();
    QWheelEvent wheel(QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_GT(f.app.viewPort.GetMaxX() - f.app.viewPort.GetMinX(), before);

    // Show all: the outline's box, (-25, -20) to (-20, 30), grown by a sixth on each side, shown
    // whole: on the square screen its height, 50 + 2 * 50 / 6, fills the view, centred. A view
    // whose shapes have no vertex keeps its window.
    f.frame.OnCommand(32786);
    const double side = 50.0 + 100.0 / 6.0;
    EXPECT_NEAR(f.app.viewPort.GetMinY(), -20.0 - 50.0 / 6.0, 1e-9);
    EXPECT_NEAR(f.app.viewPort.GetMaxY(), 30.0 + 50.0 / 6.0, 1e-9);
    EXPECT_NEAR(f.app.viewPort.GetMinX(), -22.5 - side / 2.0, 1e-9);
    EXPECT_NEAR(f.app.viewPort.GetMaxX(), -22.5 + side / 2.0, 1e-9);
    // Both ends of the outline are drawn: a tenth of the way in from each end, at 6 pixels a unit
    // from the view's corner (-22.5 - side / 2, 30 + 50 / 6).
    QApplication::processEvents();
    const QImage all = bvtest::SaveScreen(view, QStringLiteral("hullshaper_show_all"));
    const auto pixel = [&](double x, double y) {
        return QPoint(qRound((x - f.app.viewPort.GetMinX()) * 6.0), qRound((f.app.viewPort.GetMaxY() - y) * 6.0));
    };
    EXPECT_TRUE(IsColour(all, pixel(-24.5, 25.0), qRgb(0, 0, 0))) << "the end at y = 30";
    EXPECT_TRUE(IsColour(all, pixel(-20.5, -15.0), qRgb(0, 0, 0))) << "the end at y = -20";
    const double shownMinX = f.app.viewPort.GetMinX();
    f.frame.OnCommand(32805);
    f.app.FindOrCreateShapes(VIEW_BOTTOM)->Add(new CShapePolyline);
    f.frame.OnCommand(32786);
    EXPECT_TRUE(std::isfinite(f.app.viewPort.GetMinX()) && std::isfinite(f.app.viewPort.GetMaxY()));
    EXPECT_DOUBLE_EQ(f.app.viewPort.GetMinX(), shownMinX);
}

// The object tree: its layout, commands on polylines of the current and of another view, the
// polyline mark that the drawing's "Add Vertex" uses, and anchors.
TEST(HullShaperFrame, ObjectTree)
{
    CFrame f;
    CObjectView* pane = f.frame.ObjectView();
    QTreeWidget* tree = pane->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QStringList views;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        views << tree->topLevelItem(0)->child(i)->text(0);
    EXPECT_EQ(views.join(QLatin1Char(',')), QStringLiteral("TOP,BOTTOM,RIGHT,LEFT,FRONT,REAR"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Anchors"));

    // "Add Polyline" on FRONT while TOP is current adds to TOP.
    TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "FRONT"}), QStringLiteral("&Add Polyline..."));
    EXPECT_EQ(CountPolylines(f.app.FindShapes(VIEW_TOP)), 1);
    EXPECT_EQ(f.app.FindShapes(VIEW_FRONT), nullptr);
    EXPECT_TRUE(f.app.doc.IsModified());

    // A point added through the polyline's menu.
    bvtest::RunDialog(
        [&] {
            TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "TOP", "Polyline"}), QStringLiteral("&Add Point..."));
            return 0;
        },
        [](QDialog* d) {
            Child<QLineEdit>(d, "1008")->setText(QStringLiteral("5"));
            Child<QLineEdit>(d, "1009")->setText(QStringLiteral("-2.5"));
            d->accept();
        });
    ASSERT_TRUE(f.Vertex(VIEW_TOP, 0, 0));
    EXPECT_EQ(f.Vertex(VIEW_TOP, 0, 0)->x, 5.0);
    EXPECT_EQ(TreeItem(pane, {"Vessel Design", "TOP", "Polyline", "0"})->text(0), QStringLiteral("+5.000,-2.500,+0.000"));

    // The drawing's "Add Vertex" needs a marked polyline: a click marks it, a second click clears it.
    f.frame.OnUser(UM_DESIGN_TREE);
    QTreeWidgetItem* line = TreeItem(pane, {"Vessel Design", "TOP", "Polyline"});
    line->parent()->setExpanded(true);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(line).center());
    EXPECT_TRUE(f.app.FindShapes(VIEW_TOP)->GetAt(0)->IsSelected());
    std::unique_ptr<QMenu> menu(f.frame.View()->CreateContextMenu(QPoint(300, 100)));
    EXPECT_EQ(f.frame.View()->HitKind(), HIT_NONE);
    bvtest::RunDialog([&] { f.frame.View()->OnCommand(32789); return 0; },
                      [](QDialog* d) {
                          EXPECT_EQ(Child<QLineEdit>(d, "1008")->text(), QStringLiteral("50.000"));
                          EXPECT_EQ(Child<QLineEdit>(d, "1009")->text(), QStringLiteral("50.000"));
                          d->accept();
                      });
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP)->GetAt(0)->GetVertexCount(), 2u);

    // "Zoom Polyline": the drawing centred on the polyline's box (5, -2.5) to (50, 50), with room.
    TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "TOP", "Polyline"}), QStringLiteral("&Zoom Polyline..."));
    double cx = 0.0, cy = 0.0;
    f.app.viewPort.GetCenter(cx, cy);
    EXPECT_NEAR(cx, 27.5, 1e-9);
    EXPECT_NEAR(cy, 23.75, 1e-9);
    EXPECT_LT(f.app.viewPort.GetMinX(), 5.0 - 45.0 / 6.0);
    EXPECT_GT(f.app.viewPort.GetMaxY(), 50.0 + 52.5 / 6.0);
    EXPECT_LT(f.app.viewPort.GetMaxX() - f.app.viewPort.GetMinX(), 120.0);
    f.app.viewPort.SetDefaultView();
    line = TreeItem(pane, {"Vessel Design", "TOP", "Polyline"});
    line->parent()->setExpanded(true);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(line).center());
    EXPECT_FALSE(f.app.FindShapes(VIEW_TOP)->GetAt(0)->IsSelected());
    f.frame.View()->OnCommand(32789); // no dialog: nothing marked
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP)->GetAt(0)->GetVertexCount(), 2u);

    // "Remove Polyline" on a polyline of another view removes it from that view's list, and the
    // drawing, which had it hit, forgets it.
    f.AddPolyline(VIEW_FRONT, {{1.0, 1.0}});
    f.frame.OnCommand(32806); // FRONT
    f.app.viewPort.SetDefaultView();
    std::unique_ptr<QMenu> hit(f.frame.View()->CreateContextMenu(QPoint(202, 198)));
    EXPECT_EQ(f.frame.View()->HitKind(), HIT_VERTEX);
    f.frame.OnCommand(32804); // TOP again
    AnswerNextMessageBox(QMessageBox::Yes);
    TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "FRONT", "Polyline"}), QStringLiteral("&Remove Polyline..."));
    EXPECT_EQ(f.app.FindShapes(VIEW_FRONT)->GetCount(), 0u);
    EXPECT_EQ(f.frame.View()->HitKind(), HIT_NONE);
    EXPECT_EQ(TreeItem(pane, {"Vessel Design", "FRONT"})->childCount(), 0);
    EXPECT_EQ(CountPolylines(f.app.FindShapes(VIEW_TOP)), 1);

    // "Remove Point" asks first; No keeps the point.
    AnswerNextMessageBox(QMessageBox::No);
    TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "TOP", "Polyline", "0"}), QStringLiteral("&Remove Point..."));
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP)->GetAt(0)->GetVertexCount(), 2u);
    AnswerNextMessageBox(QMessageBox::Yes);
    TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "TOP", "Polyline", "0"}), QStringLiteral("&Remove Point..."));
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP)->GetAt(0)->GetVertexCount(), 1u);

    // Anchors: added with the lowest free id, modified and removed through their menu.
    TriggerTreeMenu(pane, TreeItem(pane, {"Anchors"}), QStringLiteral("&Add Anchor..."));
    TriggerTreeMenu(pane, TreeItem(pane, {"Anchors"}), QStringLiteral("&Add Anchor..."));
    EXPECT_EQ(TreeItem(pane, {"Anchors", "1"})->text(0), QStringLiteral("Anchor #2"));
    bvtest::RunDialog(
        [&] {
            TriggerTreeMenu(pane, TreeItem(pane, {"Anchors", "Anchor #2"}), QStringLiteral("&Modify Anchor..."));
            return 0;
        },
        [](QDialog* d) {
            Child<QLineEdit>(d, "1008")->setText(QStringLiteral("7"));
            d->accept();
        });
    EXPECT_EQ(f.app.anchors.GetAt(1)->attachmentX, 7.0);
    TriggerTreeMenu(pane, TreeItem(pane, {"Anchors", "Anchor #1"}), QStringLiteral("&Remove Anchor..."));
    ASSERT_EQ(f.app.anchors.GetCount(), 1);
    EXPECT_EQ(f.app.anchors.GetAt(0)->id, 2u);
    EXPECT_EQ(TreeItem(pane, {"Anchors"})->childCount(), 1);

    // "Remove All Polylines" on Yes empties the current view's list.
    AnswerNextMessageBox(QMessageBox::Yes);
    TriggerTreeMenu(pane, TreeItem(pane, {"Vessel Design", "TOP"}), QStringLiteral("&Remove All Polylines..."));
    EXPECT_EQ(f.app.FindShapes(VIEW_TOP)->GetCount(), 0u);
}

// The design file: opening the golden file and saving it again gives the same bytes; a file that
// does not parse leaves a new design; unsaved changes are asked about when the window closes.
TEST(HullShaperFrame, DocumentAndUnsavedChanges)
{
    CFrame f;
    const QString golden = QStringLiteral(BV_SOURCE_DIR "/tests/data/project/vessel-golden.xml");
    ASSERT_TRUE(f.frame.OpenDocument(golden));
    EXPECT_EQ(f.frame.windowTitle(), QStringLiteral("vessel-golden.xml[*] - HullShaper"));
    EXPECT_EQ(TreeItem(f.frame.ObjectView(), {"Vessel Design", "TOP"})->childCount(), 2);
    EXPECT_EQ(TreeItem(f.frame.ObjectView(), {"Vessel Design", "REAR", "Polyline", "0"})->text(0),
              QStringLiteral("+1.235,-2.500,+0.500"));
    EXPECT_EQ(TreeItem(f.frame.ObjectView(), {"Anchors"})->childCount(), 2);
    const QString dir = bvtest::NewTempFolder();
    const QString copy = dir + QStringLiteral("/copy.xml");
    ASSERT_TRUE(f.frame.SaveDocument(copy));
    QFile a(golden), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // A broken file: a message, a new design with its reference points, nothing of the file.
    const QString broken = dir + QStringLiteral("/broken.xml");
    QFile bad(broken);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<vessel><shapes view=\"01\"><polyline><vertex x=\"1\"/></polyline></shapes><<<");
    bad.close();
    AnswerNextMessageBox(QMessageBox::Ok);
    EXPECT_FALSE(f.frame.OpenDocument(broken));
    EXPECT_TRUE(f.app.shapes.empty());
    EXPECT_EQ(f.app.gps.x, 10.0);
    EXPECT_FALSE(f.app.doc.IsModified());

    // A file without reference points and with a unit without code: the points at the origin
    // (not the new design's), unit 0, saved again without a "units" element.
    const QString bare = dir + QStringLiteral("/bare.xml");
    QFile plain(bare);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("<?xml version=\"1.0\"?>\n<vessel><units/><shapes view=\"00\"><polyline/></shapes></vessel>\n");
    plain.close();
    ASSERT_TRUE(f.frame.OpenDocument(bare));
    EXPECT_EQ(f.app.gps.x, 0.0);
    EXPECT_EQ(f.app.txd.x, 0.0);
    EXPECT_EQ(f.app.unitCode, 0);
    EXPECT_EQ(CountPolylines(f.app.FindShapes(VIEW_TOP)), 1);
    ASSERT_TRUE(f.frame.SaveDocument(bare));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray bareText = plain.readAll();
    plain.close();
    EXPECT_FALSE(bareText.contains("<units")) << bareText.toStdString();
    EXPECT_TRUE(bareText.contains(" <shapes view=\"01\" >\n  <polyline>\n  </polyline>\n </shapes>\n")) << bareText.toStdString();

    // Unsaved changes: Cancel keeps the window, Yes saves (to the file it came from), a clean
    // design closes without a question.
    ASSERT_TRUE(f.frame.OpenDocument(copy));
    f.frame.OnCommand(32777);
    EXPECT_TRUE(f.frame.isWindowModified());
    QString question;
    AnswerNextMessageBox(QMessageBox::Cancel, &question);
    EXPECT_FALSE(f.frame.close());
    EXPECT_EQ(question, QStringLiteral("Save changes to copy.xml?"));
    EXPECT_TRUE(f.frame.isVisible());
    AnswerNextMessageBox(QMessageBox::Yes);
    EXPECT_TRUE(f.frame.close());
    EXPECT_FALSE(f.app.doc.IsModified());
    QFile mirrored(copy);
    ASSERT_TRUE(mirrored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mirrored.readAll().contains("<vertex x=\"-2.000\" y=\"3.000\" z=\"0.000\" />\n   <vertex x=\"-2.000\" y=\"-4.000\""));
    f.frame.show();
    EXPECT_TRUE(f.frame.close());

    // New with unsaved changes: No discards them.
    f.frame.show();
    f.frame.OnCommand(32776);
    AnswerNextMessageBox(QMessageBox::No);
    f.frame.OnCommand(57600);
    EXPECT_TRUE(f.app.shapes.empty());
    EXPECT_FALSE(f.frame.isWindowModified());
    EXPECT_EQ(f.frame.windowTitle(), QStringLiteral("Untitled[*] - HullShaper"));
}

// Each view drawn: the outline of its own view only; reference points (their colours at their
// places) in TOP alone; the grid dots and origin cross; the view-mode button names the view. A
// click on the units pane opens the units dialog.
TEST(HullShaperFrame, PictureOfEachView)
{
    CFrame f;
    const struct {
        int command;
        int32_t code;
        const char* name;
        double size;
    } views[] = {{32804, VIEW_TOP, "Top", 40}, {32805, VIEW_BOTTOM, "Bottom", 50}, {32802, VIEW_RIGHT, "Right", 60},
                 {32803, VIEW_LEFT, "Left", 70}, {32806, VIEW_FRONT, "Front", 80},  {32807, VIEW_REAR, "Rear", 90}};
    for (const auto& v : views) {
        const double s = v.size;
        f.AddPolyline(v.code, {{-s / 2, -s}, {s / 2, -s}, {s / 2, s / 2}, {0, s}, {-s / 2, s / 2}, {-s / 2, -s}});
    }
    CAnchor* anchor = f.app.anchors.CreateAnchor();
    anchor->attachmentX = -40;
    anchor->attachmentY = 60;
    for (const auto& v : views) {
        f.frame.OnCommand(v.command);
        EXPECT_EQ(f.frame.ViewModeButton()->text(), QLatin1String(v.name));
        EXPECT_TRUE(f.frame.Action(v.command)->isChecked());
        QApplication::processEvents();
        const QImage img = bvtest::SaveScreen(f.frame.View(), QStringLiteral("hullshaper_view_%1").arg(QLatin1String(v.name)));
        ASSERT_EQ(img.width(), 400);
        // The outline's left edge at x = -size/2 (pixel 200 - size), halfway up: black.
        const int edge = static_cast<int>(200 - v.size);
        EXPECT_TRUE(IsColour(img, QPoint(edge, 200), qRgb(0, 0, 0))) << v.name;
        // The other views' outlines are not drawn: the TOP outline's edge at 160 only in TOP.
        if (v.code != VIEW_TOP) {
            EXPECT_FALSE(IsColour(img, QPoint(160, 220), qRgb(0, 0, 0))) << v.name;
        }
        // GNSS antenna (10, 0) at pixel (220, 200), red; transducer (-10, 0) at (180, 200), blue.
        const bool top = v.code == VIEW_TOP;
        EXPECT_EQ(IsColour(img, QPoint(220, 185), qRgb(255, 0, 0)), top) << v.name;
        EXPECT_EQ(IsColour(img, QPoint(180, 215), qRgb(0, 0, 255)), top) << v.name;
        EXPECT_EQ(IsColour(img, QPoint(200, 180), qRgb(0, 128, 0)), top) << v.name;
        // Background where nothing is drawn.
        EXPECT_TRUE(IsColour(img, QPoint(380, 30), qRgb(255, 255, 224), 0)) << v.name;
    }
    // 200 units across at a spacing of 2.5 are 80 intervals: no dots, only the origin cross; 40
    // units across are 16 intervals: a dot every 25 pixels.
    f.frame.OnCommand(32802);
    f.app.viewPort.SetExtent(-20, -20, 20, 20);
    QApplication::processEvents();
    const QImage zoomed = bvtest::SaveScreen(f.frame.View(), QStringLiteral("hullshaper_grid"));
    // Grid point (2.5, 2.5) at pixel (225, 175): grey outline square.
    EXPECT_TRUE(IsColour(zoomed, QPoint(225, 175), qRgb(128, 128, 128), 40));
    EXPECT_FALSE(IsColour(zoomed, QPoint(237, 162), qRgb(128, 128, 128), 40));

    // A click on the units pane opens the units dialog.
    bool opened = false;
    bvtest::RunDialog(
        [&] {
            QTest::mouseClick(f.frame.StatusPane(2), Qt::LeftButton);
            QCoreApplication::processEvents();
            return 0;
        },
        [&opened](QDialog* d) {
            opened = d->windowTitle() == QStringLiteral("Select Design Units");
            d->reject();
        });
    EXPECT_TRUE(opened);
}

// The staged program starts on a new design when the main program passes it an empty argument,
// opens a file argument, and ends with an error for a file it cannot read.
TEST(HullShaperProgram, CommandLine)
{
    const QString program = bvtest::StageDir() + QStringLiteral("/Program/HullShaper");
    ASSERT_TRUE(QFile::exists(program));
    const QString golden = QStringLiteral(BV_SOURCE_DIR "/tests/data/project/vessel-golden.xml");
    struct Case {
        QStringList args;
        int code;
    } cases[] = {{{QString()}, 0}, {{golden}, 0}, {{QStringLiteral("/no/such/vessel.xml")}, 1}, {{golden, golden}, 2}};
    for (const Case& c : cases) {
        int code = -1;
        bvtest::RunProgram(program, QStringList{QStringLiteral("--offscreen"), QStringLiteral("--quit-after"), QStringLiteral("0.2")} + c.args,
                           {}, &code);
        EXPECT_EQ(code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(HullShaperFrame, UserToolBarFromCustomizeComesBackAtTheNextStart)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("HullShaper"))
        .remove(QStringLiteral("UserToolBars"));
    QStringList offered;
    {
        CFrame f;
        // "Customize..." sits on the View menu's tool bar list and at the end of the tool bar.
        QAction* customize = f.frame.Action(126);
        ASSERT_NE(customize, nullptr);
        EXPECT_EQ(customize->text(), QStringLiteral("Customize..."));
        bvtest::MakeUserToolBar([customize] { customize->trigger(); }, QStringLiteral("Shapes"),
                                {QStringLiteral("32777"), QStringLiteral("32786")}, &offered);
    }
    // The commands of the menus and the tool bar, without their marks.
    EXPECT_TRUE(offered.contains(QStringLiteral("Mirror Horizontally")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Open Design...")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Show all shapes")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Customize...")));
    CFrame again;
    auto* bar = again.frame.findChild<QToolBar*>(QStringLiteral("59432"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Shapes"));
    QStringList ids;
    for (QAction* a : bar->actions())
        if (!a->isSeparator())
            ids << a->objectName();
    EXPECT_EQ(ids, (QStringList{"32777", "32786", "126"}));
    EXPECT_TRUE(bar->isVisible());
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("HullShaper"))
        .remove(QStringLiteral("UserToolBars"));
}
