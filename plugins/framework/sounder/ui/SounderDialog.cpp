/*
 * Turns a list of groups and controls into a fixed-size dialog and moves values between its
 * widgets and the settings record. InitControls creates the widgets and fills m_controls, which
 * the load, save and enabling passes then walk with a running index in the same group order. That
 * index is the only link between a description and its widget, so the groups must not change once
 * the widgets exist. Changes in lists and check boxes lead back to UpdateEnabledEdits, which greys
 * out dependent controls.
 */
#include "framework/sounder/ui/SounderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cstdlib>

#include "framework/PluginHelpers.h"

namespace {

// The framework's device group gets this title so that it can be told from the sounder's own.
const QString kFrameworkGroup = QStringLiteral("\x01framework-device-group");

// Layout in dialog units.
constexpr int kGroupsTop = 99;
constexpr int kRowHeight = 15;
constexpr int kNoteRows = 2;

// InitControls uses this both to size a group box and to step to the next control, so the two
// agree. A note counts as two rows because its text can wrap.
int RowsOf(const CSounderDialog::Control& control)
{
    return control.kind == CSounderDialog::Control::Note ? kNoteRows : 1;
}

// Conversion stops at the first character that is no digit of the base: "1F" gives 31 in base 16
// but 1 in base 10. Empty text gives 0, so callers that need a default must test for it first.
long ReadNumber(const QString& text, int base)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtol(bytes.constData(), nullptr, base);
}

} // namespace

// Only stores the description; the widgets are made later in InitControls.
CSounderDialog::CSounderDialog(QWidget* parent, const QString& caption, const QList<Group>& groups)
    : CDialogConfig(parent), m_groups(groups)
{
    setWindowTitle(caption);
}

// The base affects reading only. Saving writes hexadecimal unless storedDecimal is set, so a base
// other than 16 needs a matching stored form.
CSounderDialog::Control CSounderDialog::List(const QString& label, const QString& key,
                                             const QList<QPair<QString, int>>& items, int defaultValue, int base)
{
    Control c;
    c.kind = Control::List;
    c.label = label;
    c.key = key;
    c.items = items;
    c.defaultValue = defaultValue;
    c.base = base;
    return c;
}

CSounderDialog::Control CSounderDialog::DecimalList(const QString& label, const QString& key,
                                                    const QList<QPair<QString, int>>& items, int defaultValue)
{
    // Base 10 and storedDecimal belong together: 16 is stored as "16", which base 16 would read
    // back as 22.
    Control c = List(label, key, items, defaultValue, 10);
    c.storedDecimal = true;
    return c;
}

CSounderDialog::Control CSounderDialog::Latency()
{
    Control c;
    c.kind = Control::Latency;
    c.label = QStringLiteral("Latency:");
    return c;
}

CSounderDialog::Control CSounderDialog::Check(int id, const QString& text, const QString& key, int base)
{
    Control c;
    c.kind = Control::Check;
    c.id = id;
    c.label = text;
    c.key = key;
    c.base = base;
    return c;
}

CSounderDialog::Control CSounderDialog::Note(const QString& text)
{
    Control c;
    c.kind = Control::Note;
    c.label = text;
    return c;
}

CSounderDialog::Control CSounderDialog::EditField(const QString& label, const QString& key, Control::EditKind kind,
                                                  const QString& unit)
{
    Control c;
    c.kind = Control::Edit;
    c.label = label;
    c.key = key;
    c.edit = kind;
    c.unit = unit;
    return c;
}

QString CSounderDialog::DeviceGroupTitle() const
{
    // InitControls compares box titles with this same constant to find the group it hides.
    return kFrameworkGroup;
}

void CSounderDialog::InitControls()
{
    // The base class runs first, because the code below searches for its widgets, hides some and
    // moves its buttons.
    CDialogConfig::InitControls();
    // The framework's protocol row gives way to the sounder's groups.
    for (QGroupBox* box : findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (box->title() == kFrameworkGroup)
            box->hide();
    }
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();
    }
    protocolList->hide();

    int top = kGroupsTop;
    for (const Group& group : m_groups) {
        int rows = 0;
        for (const Control& control : group.controls)
            rows += RowsOf(control);
        // The 14 units cover the title and border. A list and a note make three rows, so the box
        // is 14 + 3 * 15 = 59 units high; starting at 99, the next group begins at 99 + 59 + 4 =
        // 162.
        const int height = 14 + rows * kRowHeight;
        auto* box = new QGroupBox(group.title, this);
        box->setGeometry(DialogRect(7, top, 218, height));
        // The controls are siblings of the box, not its children, so the box goes to the bottom of
        // the stacking order to stay behind them.
        box->lower();
        box->show();
        int y = top + 13;
        for (const Control& control : group.controls) {
            QWidget* widget = nullptr;
            switch (control.kind) {
            case Control::List:
            case Control::Edit:
            case Control::Latency: {
                auto* label = new QLabel(control.label, this);
                // The label's rectangle grows by two at the top and bottom after the conversion
                // from dialog units, which leaves more room for the text.
                label->setGeometry(DialogRect(13, y + 2, 70, 8).adjusted(0, -2, 0, 2));
                label->show();
                if (control.kind == Control::List) {
                    auto* list = new QComboBox(this);
                    list->setObjectName(control.key);
                    for (const auto& item : control.items)
                        list->addItem(item.first, item.second);
                    list->setGeometry(DialogRect(90, y, 120, 12));
                    // Connected after the items are added: the first item changes the current
                    // index, and the slot would then run while m_controls is still incomplete.
                    connect(list, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabledEdits(); });
                    widget = list;
                } else if (control.kind == Control::Edit) {
                    auto* edit = new QLineEdit(this);
                    edit->setObjectName(control.key);
                    edit->setGeometry(DialogRect(90, y, control.edit == Control::Text ? 120 : 70, 12));
                    if (!control.unit.isEmpty()) {
                        auto* unit = new QLabel(control.unit, this);
                        unit->setGeometry(DialogRect(165, y + 2, 50, 8).adjusted(0, -2, 0, 2));
                        unit->show();
                    }
                    widget = edit;
                } else {
                    auto* edit = new QLineEdit(this);
                    // The latency edit has a fixed name because its control carries no parameter
                    // key.
                    edit->setObjectName(QStringLiteral("latency"));
                    edit->setGeometry(DialogRect(90, y, 50, 12));
                    auto* unit = new QLabel(QStringLiteral("ms"), this);
                    unit->setGeometry(DialogRect(145, y + 2, 20, 8).adjusted(0, -2, 0, 2));
                    unit->show();
                    widget = edit;
                }
                // As the label's buddy, the widget receives the focus when a shortcut in the label
                // text is used.
                label->setBuddy(widget);
                break;
            }
            case Control::Check: {
                auto* check = new QCheckBox(control.label, this);
                check->setObjectName(QString::number(control.id));
                check->setGeometry(DialogRect(13, y, 200, 12));
                connect(check, &QCheckBox::toggled, this, [this] { UpdateEnabledEdits(); });
                widget = check;
                break;
            }
            case Control::Note: {
                auto* icon = new QLabel(this);
                // One side length serves for both width and height, so the icon is requested as a
                // square.
                const int side = DialogRect(0, 0, 0, 20).height();
                icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
                icon->setGeometry(DialogRect(13, y, 20, 20));
                icon->show();
                auto* note = new QLabel(control.label, this);
                note->setObjectName(QStringLiteral("note"));
                note->setWordWrap(true);
                note->setGeometry(DialogRect(38, y, 180, 26));
                note->show();
                break;
            }
            }
            if (widget)
                widget->show();
            // A note appends null, which keeps the positions in m_controls in step with the
            // controls.
            m_controls.append(widget);
            y += RowsOf(control) * kRowHeight;
        }
        top += height + 4;
    }
    // OK and Cancel under the last group.
    const int buttons = top + 3;
    if (QWidget* ok = GetDlgItem(IDC_OK))
        ok->setGeometry(DialogRect(125, buttons, 50, 14));
    if (QWidget* cancel = GetDlgItem(IDC_CANCEL))
        cancel->setGeometry(DialogRect(175, buttons, 50, 14));
    // The 21 units are the 14 of the buttons plus a margin of 7. Continuing the example of one
    // 59-unit group, the buttons sit at 165 and the dialog is 186 units high.
    const QRect size = DialogRect(0, 0, 232, buttons + 21);
    setFixedSize(size.width(), size.height());
}

// The default applies only to an empty or blank value. Stored text that does not convert reads as
// 0, not as the default.
int CSounderDialog::StoredValue(const Control& control) const
{
    QString value;
    GetParameter(record.advancedOptions, value, control.key);
    if (value.trimmed().isEmpty())
        return control.defaultValue;
    return static_cast<int>(ReadNumber(value, control.base));
}

// Needs the widgets from InitControls. The type of each widget selects how its value is shown, and
// the control's description says where the value comes from.
void CSounderDialog::LoadSettings()
{
    CDialogConfig::LoadSettings();
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            // The index advances for every control, notes included; skipping one would pair all
            // later controls with the wrong widget.
            QWidget* widget = m_controls.value(index++);
            if (auto* list = qobject_cast<QComboBox*>(widget)) {
                const int found = list->findData(StoredValue(control));
                // A stored value that matches no item selects the first one, and a later save
                // writes that item's data.
                list->setCurrentIndex(found >= 0 ? found : 0);
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && control.kind == Control::Edit) {
                QString value;
                GetParameter(record.advancedOptions, value, control.key);
                switch (control.edit) {
                case Control::Text:
                    edit->setText(value);
                    break;
                case Control::Integer:
                    edit->setText(QString::asprintf("%ld", ReadNumber(value, 10)));
                    break;
                case Control::HexNumber:
                    // The stored text is hexadecimal but the user sees decimal: "1F" is shown as
                    // 31.
                    edit->setText(QString::asprintf("%ld", ReadNumber(value, 16)));
                    break;
                case Control::Number: {
                    const QByteArray bytes = value.trimmed().toLatin1();
                    const double number = bytes.isEmpty() ? control.defaultNumber : std::strtod(bytes.constData(), nullptr);
                    // showFormat must be a printf format that takes exactly one double.
                    edit->setText(QString::asprintf(control.showFormat, number));
                    break;
                }
                }
            } else if (auto* latency = qobject_cast<QLineEdit*>(widget)) {
                latency->setText(QString::asprintf("%ld", static_cast<long>(record.latency)));
            } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                check->setChecked(StoredValue(control) != 0);
            }
        }
    }
    // Called explicitly because a widget that already holds the loaded value sends no change
    // signal.
    UpdateEnabledEdits();
    UpdateConnectionControls();
}

// Mirrors LoadSettings with the same walk over m_controls. Disabled controls are saved as well, so
// their values survive while they are greyed out.
void CSounderDialog::SaveSettings()
{
    CDialogConfig::SaveSettings();
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            QWidget* widget = m_controls.value(index++);
            if (auto* list = qobject_cast<QComboBox*>(widget)) {
                // A list without items has index -1, and its key is then left alone. Otherwise an
                // item value of 10 is stored as "0A", or as "10" with storedDecimal.
                if (list->currentIndex() >= 0)
                    SetParameter(record.advancedOptions, control.key,
                                 control.storedDecimal
                                     ? QString::number(list->currentData().toInt())
                                     : QString::asprintf("%02X", static_cast<unsigned>(list->currentData().toInt())));
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && control.kind == Control::Edit) {
                const QString text = edit->text();
                QString value;
                switch (control.edit) {
                case Control::Text:
                    value = text;
                    break;
                case Control::Integer:
                    value = QString::asprintf("%ld", ReadNumber(text, 10));
                    break;
                case Control::HexNumber:
                    // The typed number is read as decimal and written as hexadecimal: 31 becomes
                    // "1F" and 5 becomes "05".
                    value = QString::asprintf("%02lX", static_cast<unsigned long>(ReadNumber(text, 10)));
                    break;
                case Control::Number: {
                    const QByteArray bytes = text.trimmed().toLatin1();
                    value = QString::asprintf("%.3lf", std::strtod(bytes.constData(), nullptr));
                    break;
                }
                }
                SetParameter(record.advancedOptions, control.key, value);
            } else if (auto* latency = qobject_cast<QLineEdit*>(widget)) {
                // Latency is a field of the record itself, not one of the keyed parameters.
                record.latency = static_cast<std::int32_t>(ReadNumber(latency->text(), 10));
            } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                // Either form, "01" or "1", reads back the same in base 10 and base 16.
                SetParameter(record.advancedOptions, control.key,
                             QString::asprintf(control.decimal ? "%u" : "%02X", check->isChecked() ? 1u : 0u));
            }
        }
    }
}

// For each dependent control this scans all groups for the source with the matching key, so the
// source may stand in any group, before or after it. A source counts by its value even when it is
// itself disabled.
void CSounderDialog::UpdateEnabledEdits()
{
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            QWidget* widget = m_controls.value(index++);
            if (!widget || control.enabledBy.isEmpty())
                continue;
            // Stays 0 when no source matches, so the control is then enabled only if 0 is among
            // its values. If several sources share the key, the last one decides.
            int value = 0;
            int at = 0;
            for (const Group& other : m_groups) {
                for (const Control& source : other.controls) {
                    QWidget* w = m_controls.value(at++);
                    if (source.key != control.enabledBy || source.kind == Control::Edit)
                        continue;
                    if (auto* list = qobject_cast<QComboBox*>(w))
                        value = list->currentData().toInt();
                    else if (auto* check = qobject_cast<QCheckBox*>(w))
                        value = check->isChecked() ? 1 : 0;
                }
            }
            // With enabledValues of 1 and 2, a list whose current data is 2 enables the control
            // and 0 disables it.
            widget->setEnabled(control.enabledValues.contains(value));
        }
    }
}
