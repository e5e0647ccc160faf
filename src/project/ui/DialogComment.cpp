/*
 * Edits one map comment in a form and writes the result back to the caller's object on OK. The
 * constructor copies the comment into m_work, builds the controls and lets FillControls show the
 * copy; ApplyControls carries the controls back into it, and OnOK assigns it to the comment.
 * Switching the coordinate display or accepting a found address ends in a refill from m_work. The
 * preview paints straight from the controls, so edits show there before they reach the copy.
 * Comment, coordinate and configuration objects are held as plain pointers and have to outlive the
 * dialog.
 */
#include "project/ui/DialogComment.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/EditLatLon.h"
#include "foundation/ui/FailureBox.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogFindAddress.h"
#include "geodesy/ui/DialogImages.h"

namespace {

// Red sits in the low byte and blue in the third: 0x0000FF gives pure red, 0xFF0000 pure blue. The
// top byte is ignored, so a transparent background still yields its colour.
QColor FromColorRef(uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Inverse of FromColorRef. Alpha is dropped, which leaves the top byte zero; ApplyControls relies
// on that byte being free for the transparency mark.
uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

const char* const kCommentSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28"};

// The preview area: the dialog paints it.
class CommentPreview : public QWidget {
public:
    explicit CommentPreview(const CDialogComment* dialog) : m_dialog(dialog) { setMinimumSize(260, 90); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The widget holds no state of its own: PaintPreview reads the dialog's controls at each
        // paint, so a change needs nothing more than update() on this widget.
        m_dialog->PaintPreview(painter, rect());
    }

private:
    const CDialogComment* m_dialog;
};

} // namespace

// Stands outside the unnamed namespace because the header declares the class for the dialog's
// members.
class CCommentColorButton : public QPushButton {
public:
    CCommentColorButton(uint32_t color, QWidget* parent) : QPushButton(parent), m_color(color)
    {
        setMinimumWidth(60);
        auto* menu = new QMenu(this);
        // Five columns of colours as the colour table shows them, then "Custom...".
        static const uint32_t table[] = {0x000000, 0x808080, 0x000080, 0x008000, 0x800000, 0xFFFFFF, 0xC0C0C0,
                                         0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x008080,
                                         0x800080, 0x0080FF, 0x80FF00, 0xFF8000, 0x404040, 0xE0E0E0};
        for (uint32_t c : table) {
            QPixmap swatch(16, 16);
            swatch.fill(FromColorRef(c));
            QAction* a = menu->addAction(QIcon(swatch), QString::asprintf("#%06X", ToColorRef(FromColorRef(c)) & 0xFFFFFF));
            // c is captured by value, as the loop variable is gone by the time an entry is chosen.
            connect(a, &QAction::triggered, this, [this, c] { SetColor(c); });
        }
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Custom...")), &QAction::triggered, this, [this] {
            const QColor chosen = QColorDialog::getColor(FromColorRef(m_color), this);
            // Cancelling the colour box returns an invalid colour; the button then keeps the one
            // it has.
            if (chosen.isValid())
                SetColor(ToColorRef(chosen));
        });
        setMenu(menu);
        Paint();
    }
    uint32_t Color() const { return m_color; }
    void SetColor(uint32_t color)
    {
        // Strips the top byte, so Color() stays within 24 bits: 0xFF0000FF is stored as 0x0000FF.
        m_color = color & 0xFFFFFF;
        Paint();
        // Runs on calls from code as well as on menu choices. The callback is empty until the
        // dialog sets it, hence the test.
        if (changed)
            changed();
    }
    std::function<void()> changed;

private:
    void Paint()
    {
        QPixmap swatch(32, 14);
        swatch.fill(FromColorRef(m_color));
        setIcon(QIcon(swatch));
        setIconSize(swatch.size());
    }
    uint32_t m_color;
};

CDialogComment::CDialogComment(CComment* comment, CComments* list, CCfg* cfg, CConfiguration* configuration,
                               QWidget* parent)
    : QDialog(parent), m_comment(comment), m_cfg(cfg), m_configuration(configuration)
{
    setObjectName(QStringLiteral("CDialogComment"));
    if (m_comment)
        m_work = *m_comment;
    // A comment that is not yet in the list counts as new, so a caller has to open the dialog
    // before adding it to get the "New Comment" caption.
    setWindowTitle(list && list->Contains(comment) ? QStringLiteral("Edit Comment") : QStringLiteral("New Comment"));
    // Gives the control its numeric id as object name and returns the same pointer type, so
    // creation and naming fit in one expression.
    auto named = [](auto* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* top = new QVBoxLayout(this);
    auto* commentGroup = new QGroupBox(QStringLiteral("Comment"));
    auto* grid = new QGridLayout(commentGroup);
    m_firstLabel = named(new QLabel(QStringLiteral("Latitude:")), 1099);
    m_secondLabel = named(new QLabel(QStringLiteral("Longitude:")), 1100);
    m_first = named(new CEditLatLon, 1022);
    m_second = named(new CEditLatLon, 1023);
    auto* find = named(new QPushButton(DialogButtonImage(577), QStringLiteral("Find Address...")), 1376);
    // Push buttons in a QDialog are auto-default, so Enter could press this one while it has the
    // focus; switching that off leaves Enter to OK.
    find->setAutoDefault(false);
    m_text = named(new QLineEdit, 1009);
    m_projection = named(new QCheckBox(QStringLiteral("Show position in northing / easting coordinates")), 1098);
    grid->addWidget(m_firstLabel, 0, 0);
    grid->addWidget(m_first, 0, 1);
    grid->addWidget(find, 0, 2, 2, 1);
    grid->addWidget(m_secondLabel, 1, 0);
    grid->addWidget(m_second, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comment:")), 2, 0);
    grid->addWidget(m_text, 2, 1, 1, 2);
    grid->addWidget(m_projection, 3, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 200);
    top->addWidget(commentGroup);

    auto* display = new QGroupBox(QStringLiteral("Display"));
    auto* dgrid = new QGridLayout(display);
    m_textColor = named(new CCommentColorButton(0x000000, display), 1049);
    m_backColor = named(new CCommentColorButton(0xFFFFFF, display), 1050);
    m_transparent = named(new QCheckBox(QStringLiteral("Transparent")), 1164);
    m_font = named(new QFontComboBox, 1052);
    m_font->setFontFilters(QFontComboBox::ScalableFonts);
    m_font->setCurrentFont(QFont(QStringLiteral("Arial")));
    m_size = named(new QComboBox, 1053);
    m_size->setEditable(true);
    for (const char* s : kCommentSizes)
        m_size->addItem(QString::fromLatin1(s));
    // Index 2 is "10", the same size SelectedSize falls back to. FillControls replaces it with the
    // comment's own size.
    m_size->setCurrentIndex(2);
    m_preview = named(new CommentPreview(this), 1051);
    dgrid->addWidget(new QLabel(QStringLiteral("FgColor:")), 0, 0);
    dgrid->addWidget(m_textColor, 0, 1);
    dgrid->addWidget(new QLabel(QStringLiteral("BgColor:")), 1, 0);
    dgrid->addWidget(m_backColor, 1, 1);
    dgrid->addWidget(m_transparent, 2, 1);
    dgrid->addWidget(new QLabel(QStringLiteral("Font:")), 0, 2);
    dgrid->addWidget(m_font, 0, 3);
    dgrid->addWidget(new QLabel(QStringLiteral("Size:")), 1, 2);
    dgrid->addWidget(m_size, 1, 3);
    dgrid->addWidget(m_preview, 3, 0, 1, 4);
    top->addWidget(display);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = named(new QPushButton(DialogButtonImage(351), QStringLiteral("OK")), 1);
    auto* cancel = named(new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel")), 2);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    top->addLayout(row);

    // update() merely schedules a paint, so the burst of signals FillControls sets off ends in few
    // repaints rather than one for each control.
    const auto redraw = [this] { m_preview->update(); };
    connect(ok, &QPushButton::clicked, this, &CDialogComment::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(find, &QPushButton::clicked, this, &CDialogComment::OnFindAddress);
    // Uses clicked, not toggled: the setChecked call further down must not run
    // OnProjectionClicked, which would save the configuration while the dialog is still opening.
    connect(m_projection, &QCheckBox::clicked, this, &CDialogComment::OnProjectionClicked);
    connect(m_transparent, &QCheckBox::toggled, this, redraw);
    connect(m_text, &QLineEdit::textChanged, this, redraw);
    connect(m_font, &QFontComboBox::currentFontChanged, this, redraw);
    connect(m_size, &QComboBox::currentTextChanged, this, redraw);
    m_textColor->changed = redraw;
    m_backColor->changed = redraw;

    if (m_configuration) {
        CGlobalSettings globals;
        m_configuration->GetGlobals(globals);
        m_useProjection = globals.useProjection != 0;
        CUnitsSettings units;
        m_configuration->GetUnits(units);
        // Only 0 to 2 are taken as geographic formats; a stored 3 or -1 becomes 0. FillControls
        // reserves format 3 for northing and easting.
        m_style = units.displayFormat >= 0 && units.displayFormat <= 2 ? units.displayFormat : 0;
    }
    // With projection method 0 the grid display is switched off and locked for this dialog. The
    // stored global setting is not changed by this.
    if (m_cfg && m_cfg->GetMapCoordSys().projectionMethod == 0) {
        m_useProjection = false;
        m_projection->setEnabled(false);
    }
    m_projection->setChecked(m_useProjection);
    FillControls();
}

CDialogComment::~CDialogComment() = default;

// Changes the two buttons and, through their callbacks, the preview. m_work takes the colours at
// the next ApplyControls; the transparency box is left alone.
void CDialogComment::SetColors(uint32_t text, uint32_t back)
{
    m_textColor->SetColor(text);
    m_backColor->SetColor(back);
}

int CDialogComment::SelectedSize() const
{
    // A typed size counts when it is a whole number of points; otherwise the default.
    bool ok = false;
    const int size = m_size->currentText().trimmed().toInt(&ok);
    // Accepts 1 to 200: "14" gives 14, while "12.5", "300" or an empty field gives 10.
    return ok && size > 0 && size <= 200 ? size : 10;
}

// Overwrites the controls with m_work, so whatever a caller wants to keep from them must be copied
// into m_work first. Without m_cfg the position fields stay untouched, and ApplyControls skips
// them likewise.
void CDialogComment::FillControls()
{
    if (m_cfg) {
        if (m_useProjection) {
            double northing = 0.0, easting = 0.0;
            m_cfg->WGS84ToMap(m_work.latitude, m_work.longitude, northing, easting);
            m_firstLabel->setText(QStringLiteral("Northing:"));
            m_secondLabel->setText(QStringLiteral("Easting:"));
            m_first->SetFormat(3);
            m_second->SetFormat(3);
            m_first->SetLatitude(northing);
            m_second->SetLongitude(easting);
        } else {
            m_firstLabel->setText(QStringLiteral("Latitude:"));
            m_secondLabel->setText(QStringLiteral("Longitude:"));
            m_first->SetFormat(m_style);
            m_second->SetFormat(m_style);
            m_first->SetLatitude(m_work.latitude);
            m_second->SetLongitude(m_work.longitude);
        }
        // Taken after the fields have formatted the values, since ApplyControls compares texts. An
        // untouched field then matches exactly, however much the display rounds.
        m_shownFirst = m_first->displayText();
        m_shownSecond = m_second->displayText();
    }
    m_text->setText(m_work.text);
    m_textColor->SetColor(m_work.textColor & 0xFFFFFF);
    m_backColor->SetColor(m_work.backColor & 0xFFFFFF);
    // Anything above 24 bits marks a transparent background: 0xFFFFFFFF is transparent with white
    // kept underneath, 0x00FFFFFF is opaque white.
    m_transparent->setChecked(m_work.backColor > 0xFFFFFF);
    const QString size = QString::asprintf("%ld", static_cast<long>(m_work.size));
    int index = -1;
    for (int i = 0; i < m_size->count() && index < 0; ++i)
        if (m_size->itemText(i).startsWith(size))
            index = i;
    if (index >= 0)
        m_size->setCurrentIndex(index);
    else
        m_size->setEditText(size);
    // A comment without a font leaves the list as it stands, which is Arial when the dialog opens.
    if (!m_work.font.isEmpty())
        m_font->setCurrentFont(QFont(m_work.font));
    m_preview->update();
}

// Takes over text, colours, font and size even when the position is refused; m_work then keeps its
// earlier latitude and longitude, and the false result lets OnOK hold the dialog open.
bool CDialogComment::ApplyControls()
{
    bool positionOk = true;
    // Fields that still show the comment's own position, rounded, leave it where it is (and a
    // comment placed on the screen only without one).
    const bool asShown = m_first->displayText() == m_shownFirst && m_second->displayText() == m_shownSecond;
    if (m_cfg && !asShown) {
        double lat = 0.0, lon = 0.0;
        if (m_useProjection) {
            const double northing = m_first->GetLatitude();
            const double easting = m_second->GetLongitude();
            // The finite tests come first, so the conversion is not called with unusable numbers;
            // its result 0 means success.
            positionOk = std::isfinite(northing) && std::isfinite(easting) &&
                         m_cfg->MapToWGS84(northing, easting, lat, lon) == 0;
        } else {
            lat = m_first->GetLatitude();
            lon = m_second->GetLongitude();
        }
        // The limits themselves are allowed: latitude 90 and longitude 180 pass, 90.5 or 180.5
        // does not. The test also covers positions converted from the grid.
        positionOk = positionOk && std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 &&
                     std::fabs(lon) <= 180.0;
        if (positionOk) {
            m_work.latitude = lat;
            m_work.longitude = lon;
        }
    }
    m_work.text = m_text->text();
    m_work.textColor = m_textColor->Color();
    // The colour has at most 24 bits, so adding the top byte cannot carry: white with the box
    // ticked gives 0xFFFFFFFF, without it 0x00FFFFFF. FillControls reads the mark back from this.
    m_work.backColor = m_backColor->Color() + (m_transparent->isChecked() ? 0xFF000000u : 0u);
    if (!m_font->currentFont().family().isEmpty())
        m_work.font = m_font->currentFont().family();
    m_work.size = SelectedSize();
    return positionOk;
}

void CDialogComment::OnProjectionClicked()
{
    m_useProjection = m_projection->isChecked();
    if (m_configuration) {
        CGlobalSettings globals;
        // The globals are read in full before one field is changed, so that writing them back
        // keeps the other settings.
        m_configuration->GetGlobals(globals);
        globals.useProjection = m_useProjection ? 1 : 0;
        m_configuration->SetGlobals(globals);
        SaveConfigurationTold(*m_configuration, this, QStringLiteral("choice of grid or geographic coordinates"));
    }
    // The text typed so far stays; the position shown is the comment's again.
    m_work.text = m_text->text();
    FillControls();
}

void CDialogComment::OnFindAddress()
{
    CDialogFindAddress search(this, m_cfg, m_configuration);
    if (search.exec() != QDialog::Accepted)
        return;
    // Saves what was typed and chosen, because FillControls below would reset it from m_work. The
    // result can be ignored: the found address replaces the position at once.
    ApplyControls();
    m_work.latitude = search.GetLatitude();
    m_work.longitude = search.GetLongitude();
    FillControls();
}

void CDialogComment::OnOK()
{
    if (!ApplyControls()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The position is not valid."));
        return;
    }
    if (m_comment) {
        // Visibility has no control here, so the value the comment has at this moment is put back
        // over the one copied when the dialog opened.
        const bool visible = m_comment->visible;
        *m_comment = m_work;
        m_comment->visible = visible;
    }
    accept();
}

void CDialogComment::PaintPreview(QPainter& painter, const QRect& bounds) const
{
    const QRect area = bounds.adjusted(1, 1, -1, -1);
    painter.fillRect(area, palette().color(QPalette::Window));
    // Keeps long text or a large font inside the preview; a box wider than the area is centred and
    // cut at both ends.
    painter.setClipRect(area.adjusted(2, 2, -2, -2));
    QFont font(m_font->currentFont().family());
    font.setPointSize(SelectedSize());
    painter.setFont(font);
    const QString text = m_text->text();
    const QFontMetrics metrics(font);
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    // Centres a box with 8 pixels of padding on each side (-10 + 2 = -8). For a 260 by 90 widget
    // the area starts at 1,1 and is 258 by 88; text of 100 by 16 gives x = 1 + 129 - 50 - 8 = 72,
    // y = 1 + 44 - 8 - 8 = 29 and a box of 116 by 32.
    const int x = area.left() + area.width() / 2 - tw / 2 - 10 + 2;
    const int y = area.top() + area.height() / 2 - th / 2 - 10 + 2;
    const QRect box(x, y, tw + 16, th + 16);
    const QColor fore = FromColorRef(m_textColor->Color());
    if (!m_transparent->isChecked()) {
        // The frame is what remains of a full fill in the text colour after the background covers
        // all but 2 pixels at each edge. A transparent comment gets neither, just its text.
        painter.fillRect(box, fore);
        painter.fillRect(box.adjusted(2, 2, -2, -2), FromColorRef(m_backColor->Color()));
    }
    painter.setPen(fore);
    painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}
