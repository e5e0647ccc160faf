// The Sounding Display Options dialog: its controls and their order, what it reads and stores,
// and the enabled states; then soundings drawn with each option, saved as pictures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "CanvasTestSupport.h"
#include "SoundingsTestSupport.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "processing/ui/DialogSoundingOptions.h"
#include "support/GuiSupport.h"

using soundingtest::CAppFixture;

namespace {

// Gives the texts in the order of the box, so one comparison covers the items and their order.
QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Finds a control by its number, which the dialog uses as the object name. The result is null when
// no control of that type has the number, and the tests use it unchecked, so the type given has to
// match.
template <class W>
W* Control(QWidget& d, int id)
{
    return d.findChild<W*>(QString::number(id));
}

} // namespace

TEST(SoundingOptions, ReadsTheStoredSettingsIntoItsControls)
{
    CAppFixture f;
    CSoundingsSettings s;
    // The stored settings are read first, so the fields not set below keep the values they had.
    f.app.config->GetSoundings(s);
    s.showPositions = 1;
    s.showTrack = 1;
    s.showValues = 0;
    s.fixShapeSize = 5;
    // A stored 1 shows as Circle, the first item, so the stored shape is not the index of the
    // item.
    s.fixShape = 1;
    s.fontSize = 11;
    s.fontUnits = 2;
    // Here 3 means three decimals, the item at index 4, because Default and No Decimal come before
    // 1 Decimal.
    s.depthResolution = 3;
    s.trackColor = 0x00FF00;
    f.app.config->SetSoundings(s);
    // The Display box follows the visible flag of the collection, which is not part of the stored
    // settings.
    f.app.soundings->visible = true;
    CDialogSoundingOptions d(f.app.config.get(), f.app.soundings.get());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sounding Display Options"));
    EXPECT_EQ(Items(Control<QComboBox>(d, 1017)), (QStringList{QStringLiteral("Circle"), QStringLiteral("Square")}));
    EXPECT_EQ(Items(Control<QComboBox>(d, 1083)),
              (QStringList{QStringLiteral("Pixels"), QStringLiteral("Meter"), QStringLiteral("Feet")}));
    EXPECT_EQ(Items(Control<QComboBox>(d, 1015)),
              (QStringList{QStringLiteral("Default"), QStringLiteral("No Decimal"), QStringLiteral("1 Decimal"),
                           QStringLiteral("2 Decimals"), QStringLiteral("3 Decimals")}));
    EXPECT_EQ(Control<QComboBox>(d, 1175)->count(), 9);
    EXPECT_EQ(Control<QComboBox>(d, 1175)->currentText(), QStringLiteral("5 px")) << "stored fix size 5";
    EXPECT_EQ(Control<QComboBox>(d, 1017)->currentText(), QStringLiteral("Circle"));
    EXPECT_EQ(Control<QComboBox>(d, 1083)->currentText(), QStringLiteral("Feet"));
    EXPECT_EQ(Control<QComboBox>(d, 1015)->currentText(), QStringLiteral("3 Decimals"));
    EXPECT_EQ(Control<QLineEdit>(d, 1077)->text(), QStringLiteral("11"));
    EXPECT_EQ(d.TrackColor(), 0x00FF00u);
    EXPECT_TRUE(Control<QCheckBox>(d, 1193)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(d, 1038)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(d, 1195)->isChecked());
    // Values off: their controls are disabled, the fixes' and track's are not.
    EXPECT_FALSE(Control<QLineEdit>(d, 1077)->isEnabled());
    // This box belongs to the values too, so it goes off with them even though Display is on.
    EXPECT_FALSE(Control<QCheckBox>(d, 1164)->isEnabled());
    EXPECT_TRUE(Control<QComboBox>(d, 1175)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(d, 1194)->isEnabled());
    d.show();
    bvtest::SaveScreen(&d, QStringLiteral("sounding_options"));

    // Values that match no item keep the selection made while filling.
    s.fixShapeSize = 42;
    s.depthResolution = 17;
    f.app.config->SetSoundings(s);
    // A second dialog is needed, because the settings are read when a dialog is built and the
    // first one still shows the old ones.
    CDialogSoundingOptions odd(f.app.config.get(), f.app.soundings.get());
    EXPECT_EQ(Control<QComboBox>(odd, 1175)->currentText(), QStringLiteral("3 px"));
    EXPECT_EQ(Control<QComboBox>(odd, 1015)->currentText(), QStringLiteral("Default"));
}

TEST(SoundingOptions, DisplayOffDisablesEverythingAndHidesTheSets)
{
    CAppFixture f;
    CSoundingsSettings before;
    f.app.config->GetSoundings(before);
    // Positions and values are turned on so that their controls start out enabled; otherwise
    // finding them disabled later would say little.
    before.showPositions = 1;
    before.showValues = 1;
    before.fontSize = 9;
    f.app.config->SetSoundings(before);
    f.app.soundings->visible = true;
    CDialogSoundingOptions d(f.app.config.get(), f.app.soundings.get());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCheckBox* display = Control<QCheckBox>(d, 1193);
    // The click goes to the left end, where the box itself is. A check box only reacts over its
    // mark and label, so the middle of a wide one could miss.
    QTest::mouseClick(display, Qt::LeftButton, Qt::NoModifier, QPoint(8, display->height() / 2));
    ASSERT_FALSE(display->isChecked());
    // The numbers are grouped by type of control, as the lookup needs the matching type.
    for (int id : {1038, 1195, 1018, 1164})
        EXPECT_FALSE(Control<QCheckBox>(d, id)->isEnabled()) << id;
    for (int id : {1017, 1175, 1083, 1015})
        EXPECT_FALSE(Control<QComboBox>(d, id)->isEnabled()) << id;
    EXPECT_FALSE(Control<QLineEdit>(d, 1077)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(d, 1194)->isEnabled());
    bvtest::SaveScreen(&d, QStringLiteral("sounding_options_off"));
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // Display is stored in the collection itself, and only once OK is pressed.
    EXPECT_FALSE(f.app.soundings->visible);
    CSoundingsSettings after;
    f.app.config->GetSoundings(after);
    // Disabled controls are still read back on OK, so turning Display off must not reset the font
    // size or the other choices.
    EXPECT_EQ(after, before) << "the other settings stay as they were shown";
}

TEST(SoundingOptions, OkStoresWhatTheControlsShowAndCancelNothing)
{
    CAppFixture f;
    CSoundingsSettings before;
    f.app.config->GetSoundings(before);
    before.showValues = 1;
    f.app.config->SetSoundings(before);
    {
        CDialogSoundingOptions d(f.app.config.get(), f.app.soundings.get());
        Control<QLineEdit>(d, 1077)->setText(QStringLiteral("33"));
        // The edited font size must be dropped here, so the settings compare equal to those stored
        // before.
        d.reject();
        CSoundingsSettings now;
        f.app.config->GetSoundings(now);
        EXPECT_EQ(now, before);
    }
    struct Case {
        const char* font;
        // The number at the start of the text counts: letters after it are ignored, leading blanks
        // are skipped, and a text without a number gives 0. A negative size is stored as typed.
        std::int32_t stored;
    } cases[] = {{"12abc", 12}, {"abc", 0}, {"  7", 7}, {"-3", -3}};
    for (const Case& c : cases) {
        CDialogSoundingOptions d(f.app.config.get(), f.app.soundings.get());
        Control<QLineEdit>(d, 1077)->setText(QString::fromLatin1(c.font));
        Control<QComboBox>(d, 1175)->setCurrentIndex(Control<QComboBox>(d, 1175)->findText(QStringLiteral("7 px")));
        Control<QComboBox>(d, 1015)->setCurrentIndex(2);   // "1 Decimal"
        d.accept();
        CSoundingsSettings now;
        f.app.config->GetSoundings(now);
        EXPECT_EQ(now.fontSize, c.stored) << c.font;
        EXPECT_EQ(now.fixShapeSize, 7);
        // The item at index 2 is stored as 1, the number of decimals.
        EXPECT_EQ(now.depthResolution, 1);
    }
}

TEST(SoundingOptions, EachOptionDrawsAsChosen)
{
    CAppFixture f;
    // With Display off the other controls would be disabled, and a click on a disabled button does
    // nothing.
    f.app.soundings->visible = true;
    const QColor background(40, 60, 90);
    struct Case {
        const char* name;
        // Sets the dialog up as a user would; the check after it looks at the picture drawn with
        // the settings that resulted.
        std::function<void(CDialogSoundingOptions&)> choose;
        std::function<void(const QImage&)> check;
    };
    // Records every 30 pixels along row 100 (x 30 .. 270); the track between them.
    const auto black = [](const QImage& img, int x, int y) { return canvastest::IsColor(img, x, y, QColor(0, 0, 0)); };
    const Case cases[] = {
        {"sounding_draw_square_fixes",
         [](CDialogSoundingOptions& d) {
             // A click flips the box, so this turns the positions on only because each case starts
             // from settings with everything off.
             Control<QCheckBox>(d, 1038)->click();
             Control<QComboBox>(d, 1017)->setCurrentIndex(Control<QComboBox>(d, 1017)->findText(QStringLiteral("Square")));
             Control<QComboBox>(d, 1175)->setCurrentIndex(Control<QComboBox>(d, 1175)->findText(QStringLiteral("4 px")));
         },
         [&](const QImage& img) {
             EXPECT_TRUE(black(img, 60, 100));
             EXPECT_TRUE(black(img, 63, 103)) << "a 4 px square reaches 3 pixels out";
             // Pixel 75 is halfway between the fixes at 60 and 90.
             EXPECT_FALSE(black(img, 75, 100)) << "nothing between the fixes";
         }},
        {"sounding_draw_circle_fixes",
         [](CDialogSoundingOptions& d) {
             Control<QCheckBox>(d, 1038)->click();
             Control<QComboBox>(d, 1017)->setCurrentIndex(Control<QComboBox>(d, 1017)->findText(QStringLiteral("Circle")));
             Control<QComboBox>(d, 1175)->setCurrentIndex(Control<QComboBox>(d, 1175)->findText(QStringLiteral("6 px")));
         },
         [&](const QImage& img) {
             EXPECT_TRUE(black(img, 60, 100));
             EXPECT_TRUE(black(img, 60, 104));
             // The point is 5 right and 5 down, about 7.1 pixels from the centre and so outside a
             // radius of 6, while the point 4 below the centre is inside.
             EXPECT_FALSE(black(img, 65, 105)) << "the corner of the square is outside the circle";
         }},
        {"sounding_draw_track",
         [](CDialogSoundingOptions& d) { Control<QCheckBox>(d, 1195)->click(); },
         [&](const QImage& img) {
             // The default track colour is blue.
             EXPECT_TRUE(canvastest::IsColor(img, 75, 100, QColor(0, 0, 255)));
             // Ten pixels off the line the background must show, so the track is a thin line and
             // not a filled band.
             EXPECT_TRUE(canvastest::IsColor(img, 75, 110, background));
         }},
        {"sounding_draw_values",
         [](CDialogSoundingOptions& d) {
             Control<QCheckBox>(d, 1018)->click();
             Control<QLineEdit>(d, 1077)->setText(QStringLiteral("12"));
             Control<QComboBox>(d, 1015)->setCurrentIndex(Control<QComboBox>(d, 1015)->findText(QStringLiteral("No Decimal")));
         },
         [&](const QImage& img) {
             // Labels sit above their soundings; nothing is drawn on the line itself.
             int dark = 0;
             // The window spans 15 pixels to each side of the fix at x 60 and the 25 rows above
             // the line, where its label is expected.
             for (int y = 75; y < 100; ++y)
                 for (int x = 45; x < 76; ++x)
                     dark += black(img, x, y) ? 1 : 0;
             // Only a few dark pixels are asked for, since the exact shape of the digits depends
             // on the font.
             EXPECT_GT(dark, 5);
             EXPECT_TRUE(canvastest::IsColor(img, 60, 100, background));
         }},
        {"sounding_draw_values_in_color",
         [](CDialogSoundingOptions& d) {
             Control<QCheckBox>(d, 1018)->click();
             // The order matters: this box is disabled until the values are turned on by the click
             // before it, and a click on a disabled box is ignored.
             Control<QCheckBox>(d, 1164)->click();
             Control<QLineEdit>(d, 1077)->setText(QStringLiteral("12"));
         },
         [&](const QImage& img) {
             // The colour set colours values above 14 red; the others have no colour and stay black.
             const auto count = [&](int x0, QColor colour) {
                 int n = 0;
                 for (int y = 75; y < 100; ++y)
                     for (int x = x0 - 15; x < x0 + 16; ++x)
                         n += canvastest::IsColor(img, x, y, colour) ? 1 : 0;
                 return n;
             };
             // The fix at x 240 is the eighth, depth 18, above the limit and so red. The one at x
             // 60 is the second, depth 12, which gets no colour and is drawn black.
             EXPECT_GT(count(240, QColor(255, 0, 0)), 5);
             EXPECT_EQ(count(60, QColor(255, 0, 0)), 0);
             EXPECT_GT(count(60, QColor(0, 0, 0)), 5);
         }},
    };
    for (const Case& c : cases) {
        CSoundingsSettings off;
        // Each case begins with default settings, so nothing chosen in the case before can show in
        // this picture.
        f.app.config->SetSoundings(off);
        {
            CDialogSoundingOptions d(f.app.config.get(), f.app.soundings.get());
            c.choose(d);
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
        CSoundingsSettings chosen;
        // The settings are read back from the configuration, so the picture tests the whole way
        // from the controls through the stored values to the drawing.
        f.app.config->GetSoundings(chosen);
        canvastest::CSurface surface(300, 200, background);
        CSounding set;
        for (int i = 1; i <= 9; ++i) {
            auto* r = new CSoundingRecord;
            // The coordinates are used as pixels: the record with easting 60 is looked for at x 60
            // on the surface of 300 by 200.
            r->easting = 30.0 * i;
            r->northing = 100.0;
            // Depths run from 11 to 19. The fourth is exactly 14 and not above the limit, so the
            // fifth, at x 150, is the first to get a colour.
            r->depthHi = 10.0 + i;
            set.AddRecord(r);
        }
        CSoundingDrawContext context;
        // The context keeps a pointer, so the settings have to live until the drawing is done.
        context.settings = &chosen;
        context.colorFor = [](double value, uint32_t& rgb) {
            rgb = 0x0000FF;   // red, in the stored colour order (red in the low byte)
            // False means that there is no colour for the value, and the colour written above is
            // then not to be used.
            return value > 14.0;
        };
        set.Draw(&surface.view, context);
        c.check(surface.Finish(QString::fromLatin1(c.name)));
    }
}
