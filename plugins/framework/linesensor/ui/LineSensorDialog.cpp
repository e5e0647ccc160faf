/*
 * Builds the sensor's part of a configuration dialog from groups and controls given as data, and
 * moves their contents to and from the settings record. The static functions fill in Control
 * descriptions, and InitControls turns each into a widget. LoadSettings and SaveSettings then walk
 * the groups in the same order with a running index, so a widget and its description match by
 * position alone. InitControls therefore has to run before those two, and once, and m_groups must
 * not change after it. Values are kept as text under their keys in record.advancedOptions, except
 * the latency, which is a field of the record.
 */
#include "framework/linesensor/ui/LineSensorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <cstdlib>

#include "framework/PluginHelpers.h"

namespace {

// A marker rather than a title to be read: DeviceGroupTitle returns it, and InitControls hides the
// box that carries it. The leading \x01 keeps it from matching an ordinary group title.
const QString kLineSensorFrameworkGroup = QStringLiteral("\x01linesensor-device-group");

// In the coordinates DialogRect takes: the top of the first sensor group, and the distance from
// one row to the next.
constexpr int kLineGroupsTop = 99;
constexpr int kLineRowHeight = 15;

// Reads the number the text begins with and ignores what follows, so "12ms" in base 10 gives 12.
// strtol leaves end at the start when it finds no number, which is what ok reports. The result is
// then 0, and callers that pass no ok take empty text as 0.
long LineSensorNumber(const QString& text, int base, bool* ok = nullptr)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    char* end = nullptr;
    const long value = std::strtol(bytes.constData(), &end, base);
    if (ok)
        *ok = end != bytes.constData();
    return value;
}

// On failure value is not left alone: text without a number sets it to 0, so a caller that needs a
// default must set it again.
bool LineSensorDecimal(const QString& text, double& value)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    char* end = nullptr;
    value = std::strtod(bytes.constData(), &end);
    return end != bytes.constData() && std::isfinite(value);
}

} // namespace

// The groups are copied into the dialog, but no widget is made from them until InitControls.
CLineSensorDialog::CLineSensorDialog(QWidget* parent, int templateId, const QString& caption, const QList<Group>& groups)
    : CDialogConfig(parent, templateId), m_groups(groups)
{
    setWindowTitle(caption);
}

CLineSensorDialog::Control CLineSensorDialog::List(int id, const QString& label, const QString& key,
                                                   const QList<QPair<QString, int>>& items, int defaultValue)
{
    Control c;
    c.kind = Control::List;
    c.id = id;
    c.label = label;
    c.key = key;
    c.items = items;
    c.defaultValue = defaultValue;
    return c;
}

CLineSensorDialog::Control CLineSensorDialog::DecimalList(int id, const QString& label, const QString& key,
                                                          const QList<QPair<QString, int>>& items, int defaultValue)
{
    // The same fields as a List; the kind alone decides that the codes are read and written as
    // decimal numbers.
    Control c = List(id, label, key, items, defaultValue);
    c.kind = Control::DecimalList;
    return c;
}

CLineSensorDialog::Control CLineSensorDialog::Latency()
{
    // There is no key, because the value goes to record.latency and not into the options text.
    Control c;
    c.kind = Control::Latency;
    c.id = 4004;
    c.label = QStringLiteral("Latency:");
    c.unit = QStringLiteral("ms");
    return c;
}

CLineSensorDialog::Control CLineSensorDialog::Text(int id, const QString& label, const QString& key,
                                                   const QString& defaultText)
{
    Control c;
    c.kind = Control::Text;
    c.id = id;
    c.label = label;
    c.key = key;
    c.defaultText = defaultText;
    return c;
}

CLineSensorDialog::Control CLineSensorDialog::Number(int id, const QString& label, const QString& key,
                                                     const QString& unit)
{
    Control c;
    c.kind = Control::Number;
    c.id = id;
    c.label = label;
    c.key = key;
    c.unit = unit;
    return c;
}

CLineSensorDialog::Control CLineSensorDialog::Scale(int id, const QString& label, const QString& key)
{
    Control c;
    c.kind = Control::Scale;
    c.id = id;
    c.label = label;
    c.key = key;
    return c;
}

// Boxes that share a key each take one bit of its mask. defaultMask is the whole mask and not the
// state of this box, so boxes of one key should be given the same one: with 0x05 the boxes of bits
// 0 and 2 start checked.
CLineSensorDialog::Control CLineSensorDialog::Channel(int id, const QString& label, const QString& key, int bit,
                                                      int defaultMask)
{
    Control c;
    c.kind = Control::Channel;
    c.id = id;
    c.label = label;
    c.key = key;
    c.bit = bit;
    c.defaultValue = defaultMask;
    return c;
}

QString CLineSensorDialog::DeviceGroupTitle() const
{
    return kLineSensorFrameworkGroup;
}

void CLineSensorDialog::InitControls()
{
    CDialogConfig::InitControls();
    // The framework's protocol row gives way to the sensor's groups.
    for (QGroupBox* box : findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (box->title() == kLineSensorFrameworkGroup)
            box->hide();
    }
    // Runs before the sensor's own labels are made, so a control of the sensor labelled
    // "Protocol:" stays visible.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();
    }
    // Hidden and not deleted, so the pointer stays valid for other code that uses it.
    protocolList->hide();

    int top = kLineGroupsTop;
    for (const Group& group : m_groups) {
        // Room for the title and frame plus one row per control: three controls give 14 + 45 = 59.
        // The next group starts 4 below, so after a first group at 99 it is at 162.
        const int height = 14 + static_cast<int>(group.controls.size()) * kLineRowHeight;
        auto* box = new QGroupBox(group.title, this);
        box->setGeometry(DialogRect(7, top, 218, height));
        // The controls are children of the dialog and not of the box, so the box goes to the back
        // of the stacking order, where it cannot cover them.
        box->lower();
        box->show();
        int y = top + 13;
        for (const Control& control : group.controls) {
            QWidget* widget = nullptr;
            // A check box shows its own label; the other kinds get a separate label on the left.
            if (control.kind == Control::Channel) {
                auto* check = new QCheckBox(control.label, this);
                check->setGeometry(DialogRect(13, y, 200, 12));
                widget = check;
            } else {
                auto* label = new QLabel(control.label, this);
                label->setGeometry(DialogRect(13, y + 2, 75, 8).adjusted(0, -2, 0, 2));
                label->show();
                if (control.kind == Control::List || control.kind == Control::DecimalList) {
                    auto* list = new QComboBox(this);
                    for (const auto& item : control.items)
                        list->addItem(item.first, item.second);
                    list->setGeometry(DialogRect(90, y, 120, 12));
                    widget = list;
                } else {
                    auto* edit = new QLineEdit(this);
                    const bool narrow = control.kind == Control::Latency || control.kind == Control::Number ||
                                        control.kind == Control::Scale;
                    edit->setGeometry(DialogRect(90, y, narrow ? 50 : 120, 12));
                    widget = edit;
                    if (!control.unit.isEmpty()) {
                        auto* unit = new QLabel(control.unit, this);
                        unit->setGeometry(DialogRect(145, y + 2, 60, 8).adjusted(0, -2, 0, 2));
                        unit->show();
                    }
                }
                label->setBuddy(widget);
            }
            // The object name is the identifier in decimal, so a widget can be looked up by its
            // number.
            widget->setObjectName(QString::number(control.id));
            widget->show();
            // One entry for each control, whatever its kind. A control left out here would shift
            // the later ones, and the casts in LoadSettings and SaveSettings would then meet
            // widgets of another type.
            m_controls.append(widget);
            y += kLineRowHeight;
        }
        top += height + 4;
    }
    // The buttons go below the last group. With one group of three controls top is 162, the
    // buttons are at 165 and the dialog is 186 high: 14 for the buttons and 7 for the margin.
    const int buttons = top + 3;
    if (QWidget* ok = GetDlgItem(IDC_OK))
        ok->setGeometry(DialogRect(125, buttons, 50, 14));
    if (QWidget* cancel = GetDlgItem(IDC_CANCEL))
        cancel->setGeometry(DialogRect(175, buttons, 50, 14));
    const QRect size = DialogRect(0, 0, 232, buttons + 21);
    setFixedSize(size.width(), size.height());
}

// Reads the key without a default; the cases in LoadSettings choose their own when the text holds
// no number.
QString CLineSensorDialog::Stored(const Control& control) const
{
    QString value;
    GetParameter(record.advancedOptions, value, control.key);
    return value;
}

void CLineSensorDialog::LoadSettings()
{
    CDialogConfig::LoadSettings();
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            QWidget* widget = m_controls.value(index++);
            const QString stored = control.kind == Control::Latency ? QString() : Stored(control);
            bool ok = false;
            switch (control.kind) {
            case Control::DecimalList: {
                auto* list = static_cast<QComboBox*>(widget);
                double value = 0.0;
                // The codes are whole numbers, so the stored value is cut to an int for the search
                // and the item found is compared with the uncut value. "20.000" selects code 20;
                // "20.5" also finds 20 but differs from it, so the default is selected.
                const int found = LineSensorDecimal(stored, value) ? list->findData(static_cast<int>(value)) : -1;
                list->setCurrentIndex(found >= 0 && list->itemData(found).toInt() == value ? found
                                                                                           : list->findData(control.defaultValue));
                break;
            }
            case Control::List: {
                auto* list = static_cast<QComboBox*>(widget);
                // Codes are stored in hexadecimal: "0A" selects the item with code 10. The default
                // is used both for text without a number and for a code that no item has.
                long code = LineSensorNumber(stored, 16, &ok);
                if (!ok)
                    code = control.defaultValue;
                const int found = list->findData(static_cast<int>(code));
                list->setCurrentIndex(found >= 0 ? found : list->findData(control.defaultValue));
                break;
            }
            case Control::Latency:
                static_cast<QLineEdit*>(widget)->setText(QString::number(record.latency));
                break;
            case Control::Text: {
                // The default only for an absent key: a text set empty stays empty.
                QString text;
                GetParameter(record.advancedOptions, text, control.key, control.defaultText);
                static_cast<QLineEdit*>(widget)->setText(text);
                break;
            }
            case Control::Number:
                static_cast<QLineEdit*>(widget)->setText(QString::number(LineSensorNumber(stored, 10)));
                break;
            case Control::Scale: {
                double scale = 1.0;
                if (!LineSensorDecimal(stored, scale))
                    scale = 1.0;
                // Four decimals unless that would hide digits the stored factor has.
                QString text = QString::asprintf("%.4f", scale);
                // 0.5 becomes "0.5000", which reads back equal and is kept. 0.00001 would become
                // "0.0000", which reads back as 0, so it is shown as "1e-05".
                if (text.toDouble() != scale)
                    text = QString::number(scale, 'g', 15);
                static_cast<QLineEdit*>(widget)->setText(text);
                break;
            }
            case Control::Channel: {
                long mask = LineSensorNumber(stored, 16, &ok);
                if (!ok)
                    mask = control.defaultValue;
                // With a mask of 05 the box of bit 2 is checked (5 >> 2 is 1) and that of bit 1 is
                // clear (5 >> 1 is 2, an even number).
                static_cast<QCheckBox*>(widget)->setChecked((mask >> control.bit) & 1);
                break;
            }
            }
        }
    }
    UpdateConnectionControls();
}

void CLineSensorDialog::SaveSettings()
{
    // The base class saves first, so where it writes a field that is also written below, the value
    // from below stays.
    CDialogConfig::SaveSettings();
    // Channel boxes of one key make one mask.
    QMap<QString, unsigned> masks;
    int index = 0;
    for (const Group& group : m_groups) {
        for (const Control& control : group.controls) {
            QWidget* widget = m_controls.value(index++);
            switch (control.kind) {
            case Control::List: {
                auto* list = static_cast<QComboBox*>(widget);
                // With nothing selected the stored key is left as it is. Two digits are the least
                // written: code 10 gives "0A", code 300 gives "12C".
                if (list->currentIndex() >= 0)
                    SetParameter(record.advancedOptions, control.key,
                                 QString::asprintf("%02X", static_cast<unsigned>(list->currentData().toInt())));
                break;
            }
            case Control::DecimalList: {
                // Code 20 is written as "20.000", which LoadSettings turns back into the same
                // item.
                auto* list = static_cast<QComboBox*>(widget);
                if (list->currentIndex() >= 0)
                    SetParameter(record.advancedOptions, control.key,
                                 QString::asprintf("%.3f", static_cast<double>(list->currentData().toInt())));
                break;
            }
            case Control::Latency:
                // Text without a number saves a latency of 0.
                record.latency = static_cast<std::int32_t>(LineSensorNumber(static_cast<QLineEdit*>(widget)->text(), 10));
                break;
            case Control::Text:
                SetParameter(record.advancedOptions, control.key, static_cast<QLineEdit*>(widget)->text());
                break;
            case Control::Number:
                SetParameter(record.advancedOptions, control.key,
                             QString::number(LineSensorNumber(static_cast<QLineEdit*>(widget)->text(), 10)));
                break;
            case Control::Scale: {
                // A factor that is not a number keeps the stored one.
                double scale = 1.0;
                // At most 15 significant digits and no trailing zeros, so an edit showing "0.5000"
                // stores "0.5".
                if (LineSensorDecimal(static_cast<QLineEdit*>(widget)->text(), scale))
                    SetParameter(record.advancedOptions, control.key, QString::number(scale, 'g', 15));
                break;
            }
            case Control::Channel:
                // A clear box adds 0 but still creates the entry for its key. With all boxes clear
                // the key is therefore saved as "00" and does not keep its old mask.
                masks[control.key] |= static_cast<QCheckBox*>(widget)->isChecked() ? (1u << control.bit) : 0u;
                break;
            }
        }
    }
    // Written after the walk, because boxes of one key may stand in different groups. Bits 0 and 2
    // checked give "05"; bits that have no box are saved as 0.
    for (auto it = masks.cbegin(); it != masks.cend(); ++it)
        SetParameter(record.advancedOptions, it.key(), QString::asprintf("%02X", it.value()));
}
