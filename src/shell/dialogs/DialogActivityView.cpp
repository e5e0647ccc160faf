/*
 * Lets the user pick the text colours of the activity view, one row per kind of message. The
 * constructor copies the stored colours into a working record, and each row shows its colour on a
 * sample text. Selecting a colour changes only that record and the sample; accept writes the
 * record to the settings store and then tells the main window. Cancel therefore needs no undo.
 */
#include "shell/dialogs/DialogActivityView.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// One row of the dialog: its label and the numbers that become the object names of its edit and
// its button.
struct FieldEntry {
    const char* label;
    int edit;
    int button;
};

// The position in this table is the field number used throughout, so the order must match the
// cases in Field: row 2 is the warning colour in both.
const FieldEntry kFieldEntries[CDialogActivityView::kFields] = {
    {"&Information:", 1077, 1420},
    {"Log:", 1320, 1182},
    {"&Warning:", 1078, 1443},
    {"&Success:", 1179, 1174},
    {"&Error:", 1125, 1166},
};

} // namespace

CDialogActivityView::CDialogActivityView(CSurveyApp* app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("847"));
    setWindowTitle(QStringLiteral("Activity View Settings"));
    // Without an application or a store the record keeps its initial values, and OK then saves
    // nothing.
    if (m_app && m_app->config)
        m_app->config->GetActivityView(m_record);

    auto* grid = new QGridLayout;
    for (int i = 0; i < kFields; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kFieldEntries[i].label), this);
        auto* edit = new QLineEdit(QStringLiteral("Tervaloquine Bathovista - Activity View"), this);
        edit->setObjectName(QString::number(kFieldEntries[i].edit));
        label->setBuddy(edit);
        auto* button = new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Select..."), this);
        button->setObjectName(QString::number(kFieldEntries[i].button));
        // Otherwise pressing Enter in a sample edit could trigger a Select button instead of OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i]() { OnSelect(i); });
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(button, i, 2);
        // Has to be stored before ShowColor, which finds the edit through this array.
        m_samples[i] = edit;
        ShowColor(i);
    }
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    buttons->button(QDialogButtonBox::Cancel)->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogActivityView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogActivityView::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    resize(460, 220);
}

QColor CDialogActivityView::ToColor(COLORREF colour)
{
    // A COLORREF keeps red in the lowest byte, the reverse of the usual RGB order: 0x00FF8000
    // gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

COLORREF CDialogActivityView::FromColor(const QColor& colour)
{
    // Inverse of ToColor: red 0, green 128, blue 255 become 0x8000 | 0xFF0000 = 0xFF8000. Alpha is
    // dropped.
    return static_cast<COLORREF>(colour.red()) | (static_cast<COLORREF>(colour.green()) << 8) |
           (static_cast<COLORREF>(colour.blue()) << 16);
}

COLORREF& CDialogActivityView::Field(int field)
{
    // Returns a reference into the working record, so the same lookup serves reading and
    // assigning; 4 and any other number reach the error colour.
    switch (field) {
    case 0: return m_record.colorInfo;
    case 1: return m_record.colorLog;
    case 2: return m_record.colorWarning;
    case 3: return m_record.colorSuccess;
    default: return m_record.colorError;
    }
}

COLORREF CDialogActivityView::Color(int field) const
{
    // The cast only allows reuse of the lookup; the colour is copied out and the record stays
    // unchanged.
    return const_cast<CDialogActivityView*>(this)->Field(field);
}

void CDialogActivityView::ShowColor(int field)
{
    QLineEdit* edit = m_samples[field];
    // Works on a copy of the palette, so the new colours take effect only through setPalette
    // below.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, ToColor(Field(field)));
    // The system's window colour behind the sample text.
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    edit->setPalette(palette);
    edit->update();
}

void CDialogActivityView::OnSelect(int field)
{
    QColorDialog dialog(ToColor(Field(field)), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    // Points at the colour dialog only while exec runs; it is cleared right after because the
    // dialog lives on this function's stack.
    m_colorDialog = &dialog;
    const int result = dialog.exec();
    m_colorDialog = nullptr;
    // Cancelling the colour dialog leaves the record and the sample as they were.
    if (result != QDialog::Accepted)
        return;
    Field(field) = FromColor(dialog.selectedColor());
    ShowColor(field);
}

void CDialogActivityView::accept()
{
    if (m_app && m_app->config) {
        m_app->config->SetActivityView(m_record);
        // Sent after the store has the new colours, so the main window can already read them
        // there; skipped when there is no window.
        if (CMainFrame* frame = m_app->GetMainFrame())
            frame->OnUser(1115, 0);
    }
    QDialog::accept();
}
