/*
 * Builds a settings dialog from a table of groups and controls and moves the values between its
 * widgets and the record. The static factories describe the rows; OnInitDialog has InitControls
 * create one widget per described control, then LoadSettings fill them, and SaveSettings writes
 * them back. The three share m_controls, which holds the widgets in the order of the groups and
 * their controls, so each walk must visit the table in that same order. Values are stored as text
 * under the control's key in record.advancedOptions, except the latency, which has its own record
 * field, and the sentence mask, which OnSelectSentences stores by itself.
 */
#include "framework/sounder/ui/EthernetSounderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cstdlib>

#include "framework/PluginApp.h"
#include "framework/PluginHelpers.h"

namespace {

// Distance from one control row to the next, in the units DialogRect takes.
constexpr int kEthRowHeight = 15;

// Lenient parse by strtol: reading stops at the first character that is no digit, so "12 m" gives
// 12, and empty or non-numeric text gives 0 rather than an error.
long ReadDecimal(const QString& text, int base = 10)
{
    // The named array keeps the buffer alive while strtol reads it.
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtol(bytes.constData(), nullptr, base);
}

} // namespace

CEthernetSounderDialog::CEthernetSounderDialog(QWidget* parent, const QString& caption, const QList<Group>& groups,
                                               const QString& note, std::span<const NmeaSentenceRow> sentences)
    : CDialogConfig(parent), m_groups(groups), m_note(note), m_sentences(sentences)
{
    setWindowTitle(caption);
}

CEthernetSounderDialog::Control CEthernetSounderDialog::Number(const QString& label, const QString& key,
                                                               long defaultValue, const QString& note)
{
    Control c;
    c.kind = Control::Number;
    c.label = label;
    c.key = key;
    c.defaultValue = defaultValue;
    c.note = note;
    return c;
}

// Takes no default: LoadSettings shows the stored text as it is, without going through
// StoredValue.
CEthernetSounderDialog::Control CEthernetSounderDialog::Text(const QString& label, const QString& key)
{
    Control c;
    c.kind = Control::Text;
    c.label = label;
    c.key = key;
    return c;
}

CEthernetSounderDialog::Control CEthernetSounderDialog::List(const QString& label, const QString& key,
                                                             const QList<QPair<QString, int>>& items,
                                                             long defaultValue, const QString& note)
{
    Control c;
    c.kind = Control::List;
    c.label = label;
    c.key = key;
    c.items = items;
    c.defaultValue = defaultValue;
    c.note = note;
    return c;
}

CEthernetSounderDialog::Control CEthernetSounderDialog::Check(const QString& text, const QString& key)
{
    Control c;
    c.kind = Control::Check;
    c.label = text;
    c.key = key;
    return c;
}

// The key names a hexadecimal mask, which only OnSelectSentences reads and writes.
CEthernetSounderDialog::Control CEthernetSounderDialog::Sentences(const QString& key)
{
    Control c;
    c.kind = Control::Sentences;
    c.label = QStringLiteral("Sentences:");
    c.key = key;
    return c;
}

// Has no key, since the value lives in record.latency and not among the advanced options.
CEthernetSounderDialog::Control CEthernetSounderDialog::Latency()
{
    Control c;
    c.kind = Control::Latency;
    c.label = QStringLiteral("Latency:");
    return c;
}

bool CEthernetSounderDialog::OnInitDialog()
{
    // No connection rows: the sounder's ports are parameters of their own.
    InitControls();
    LoadSettings();
    return true;
}

// Lays the dialog out from top to bottom, with 'top' as the running edge. A group of 3 controls at
// top 7 is 14 + 3 * 15 = 59 high, has its rows at 20, 35 and 50, and puts the next group at 7 + 59
// + 4 = 70.
void CEthernetSounderDialog::InitControls()
{
    CDialogConfig::InitControls();
    QWidget* ok = GetDlgItem(IDC_OK);
    QWidget* cancel = GetDlgItem(IDC_CANCEL);
    // Of the base dialog's widgets only OK and Cancel stay. This must run before the rows below
    // are created, as they are direct children too and would be hidden with the rest.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != ok && child != cancel) {
            child->hide();
            child->setEnabled(false);
        }
    }

    int top = 7;
    for (const Group& group : m_groups) {
        const int height = 14 + static_cast<int>(group.controls.size()) * kEthRowHeight;
        auto* box = new QGroupBox(group.title, this);
        box->setGeometry(DialogRect(7, top, 258, height));
        // The controls are siblings of the box, not its children, so the box goes to the bottom of
        // the stack to keep it from covering them.
        box->lower();
        box->show();
        int y = top + 13;
        for (const Control& control : group.controls) {
            QWidget* widget = nullptr;
            if (control.kind == Control::Check) {
                auto* check = new QCheckBox(control.label, this);
                check->setObjectName(control.key);
                check->setGeometry(DialogRect(13, y, 240, 12));
                widget = check;
            } else {
                auto* label = new QLabel(control.label, this);
                label->setGeometry(DialogRect(13, y + 2, 90, 8).adjusted(0, -2, 0, 2));
                label->show();
                switch (control.kind) {
                case Control::List: {
                    auto* list = new QComboBox(this);
                    list->setObjectName(control.key);
                    for (const auto& item : control.items)
                        list->addItem(item.first, item.second);
                    list->setGeometry(DialogRect(105, y, 70, 12));
                    widget = list;
                    break;
                }
                case Control::Sentences: {
                    auto* button = new QPushButton(QStringLiteral("Select sentences..."), this);
                    button->setObjectName(QStringLiteral("sentencesButton"));
                    button->setGeometry(DialogRect(105, y, 90, 13));
                    // One key is kept for the whole dialog, so a table may hold only one Sentences
                    // control.
                    m_sentenceKey = control.key;
                    connect(button, &QPushButton::clicked, this, &CEthernetSounderDialog::OnSelectSentences);
                    widget = button;
                    break;
                }
                // Number, Text and Latency all use a line edit.
                default: {
                    auto* edit = new QLineEdit(this);
                    edit->setObjectName(control.kind == Control::Latency ? QStringLiteral("latency") : control.key);
                    edit->setGeometry(DialogRect(105, y, control.kind == Control::Text ? 90 : 50, 12));
                    widget = edit;
                    if (control.kind == Control::Latency) {
                        auto* unit = new QLabel(QStringLiteral("ms"), this);
                        unit->setGeometry(DialogRect(160, y + 2, 20, 8).adjusted(0, -2, 0, 2));
                        unit->show();
                    }
                    break;
                }
                }
                label->setBuddy(widget);
            }
            // Notes start at 180, which is clear of lists (up to 175) and number fields (up to
            // 155). Text fields and the sentence button reach 195, and their factories set no
            // note.
            if (!control.note.isEmpty()) {
                auto* note = new QLabel(control.note, this);
                note->setGeometry(DialogRect(180, y + 2, 80, 8).adjusted(0, -2, 0, 2));
                note->show();
            }
            widget->show();
            // Exactly one entry per control, whatever its kind; labels, units and notes stay out,
            // or the index in LoadSettings and SaveSettings would slip.
            m_controls.append(widget);
            y += kEthRowHeight;
        }
        top += height + 4;
    }
    // After a single group of 3 controls, top is 70: the buttons sit at 73, or at 106 below a
    // note, and the dialog is 21 higher than that, which leaves 7 under the 14-high buttons.
    int buttons = top + 3;
    if (!m_note.isEmpty()) {
        auto* icon = new QLabel(this);
        const int side = DialogRect(0, 0, 0, 20).height();
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
        icon->setGeometry(DialogRect(13, top, 20, 20));
        icon->show();
        auto* note = new QLabel(m_note, this);
        note->setObjectName(QStringLiteral("note"));
        note->setWordWrap(true);
        note->setGeometry(DialogRect(38, top, 225, 32));
        note->show();
        buttons = top + 36;
    }
    if (ok)
        ok->setGeometry(DialogRect(165, buttons, 50, 14));
    if (cancel)
        cancel->setGeometry(DialogRect(215, buttons, 50, 14));
    const QRect size = DialogRect(0, 0, 272, buttons + 21);
    setFixedSize(size.width(), size.height());
}

// Blank text counts as not set and gives the default; a stored "0" stays 0.
long CEthernetSounderDialog::StoredValue(const Control& control) const
{
    QString value;
    GetParameter(record.advancedOptions, value, control.key);
    if (value.trimmed().isEmpty())
        return control.defaultValue;
    return ReadDecimal(value);
}

void CEthernetSounderDialog::LoadSettings()
{
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            // The index advances for the sentence button as well, though none of the casts below
            // match it. value() gives null past the end, and such a control is skipped.
            QWidget* widget = m_controls.value(index++);
            if (auto* list = qobject_cast<QComboBox*>(widget)) {
                const int found = list->findData(static_cast<int>(StoredValue(control)));
                // A stored value that is not among the items shows the first item, and
                // SaveSettings then writes that item's value.
                list->setCurrentIndex(found >= 0 ? found : 0);
            } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                check->setChecked(StoredValue(control) != 0);
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                if (control.kind == Control::Latency) {
                    edit->setText(QString::asprintf("%ld", static_cast<long>(record.latency)));
                } else if (control.kind == Control::Text) {
                    QString text;
                    GetParameter(record.advancedOptions, text, control.key);
                    edit->setText(text);
                } else {
                    edit->setText(QString::asprintf("%ld", StoredValue(control)));
                }
            }
        }
    }
}

// An emptied number field is saved as 0, so the next load shows 0 and not the control's default.
void CEthernetSounderDialog::SaveSettings()
{
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            QWidget* widget = m_controls.value(index++);
            if (auto* list = qobject_cast<QComboBox*>(widget)) {
                // A list without a selection leaves its stored parameter untouched.
                if (list->currentIndex() >= 0)
                    SetParameter(record.advancedOptions, control.key,
                                 QString::asprintf("%ld", static_cast<long>(list->currentData().toInt())));
            } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                SetParameter(record.advancedOptions, control.key, QString::asprintf("%ld", check->isChecked() ? 1L : 0L));
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                if (control.kind == Control::Latency)
                    record.latency = static_cast<std::int32_t>(ReadDecimal(edit->text()));
                else if (control.kind == Control::Text)
                    SetParameter(record.advancedOptions, control.key, edit->text());
                else
                    SetParameter(record.advancedOptions, control.key, QString::asprintf("%ld", ReadDecimal(edit->text())));
            }
        }
    }
}

// Edits the sentence mask in a dialog of its own and stores it in the record as soon as that
// dialog is accepted, without waiting for SaveSettings; cancelling leaves the stored mask as it
// was.
void CEthernetSounderDialog::OnSelectSentences()
{
    QString value;
    GetParameter(record.advancedOptions, value, m_sentenceKey);
    // A blank parameter means every bit set; otherwise the text is read as hexadecimal, so "05"
    // selects bits 0 and 2.
    const std::uint32_t mask =
        value.trimmed().isEmpty() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::strtoul(value.trimmed().toLatin1().constData(), nullptr, 16));
    CDialogNmeaSentences dialog(mask, m_sentences, this);
    // The optional hook gets the dialog before exec() blocks.
    if (inspectSentences)
        inspectSentences(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // At least two digits are written, so an empty selection becomes "00" and stays distinct from
    // a blank parameter, which would select everything.
    SetParameter(record.advancedOptions, m_sentenceKey, QString::asprintf("%02X", static_cast<unsigned>(dialog.mask)));
}
