/*
 * Turns the shared link dialog into the settings dialog of the ASCII output. OnInitDialog hides
 * the parts of the base dialog that are not wanted, builds the interval and unit controls in code
 * and then lets the base class finish. LoadSettings and SaveSettings carry the values between
 * these controls and record.advancedOptions, each after the base class has done its own part. The
 * output format has no field here: OnDefineFormat edits it in a CDialogFormat and writes it to the
 * same record.
 */
#include "AsciiOutput/DialogAsciiConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "AsciiOutput/DialogFormat.h"
#include "framework/PluginHelpers.h"

namespace {

// The EPSG code sits in the item's data, and SaveSettings stores that code, so the visible text
// can change without touching saved settings.
void FillUnits(QComboBox* list)
{
    list->addItem(QStringLiteral("Meters"), 9001);
    list->addItem(QStringLiteral("Feet"), 9003);
}

void SelectUnit(QComboBox* list, const QString& stored)
{
    // A stored "9003" finds the second entry. Text that is empty or not a number parses as 0,
    // matches no entry, and so falls back to the first one, Meters.
    const int index = list->findData(static_cast<int>(std::strtol(stored.toLatin1().constData(), nullptr, 10)));
    list->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

CDialogAsciiConfig::CDialogAsciiConfig(QWidget* parent) : CDialogConfig(parent)
{
    setWindowTitle(QStringLiteral("ASCII Output Plugin Configuration"));
}

bool CDialogAsciiConfig::OnInitDialog()
{
    // The output settings take the place of the device group.
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (group->title() != QStringLiteral("Connection"))
            group->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();
    if (QWidget* protocol = GetDlgItem(IDC_PROTOCOL))
        protocol->hide();

    const QRect size = DialogRect(0, 0, 232, 190);
    setFixedSize(size.width(), size.height());
    // Built after the loop that hides each group not titled "Connection"; if it existed earlier,
    // it would be hidden too.
    auto* output = new QGroupBox(QStringLiteral("Output"), this);
    output->setGeometry(DialogRect(7, 99, 218, 64));
    auto label = [output, this](const QString& text, int y, int x = 6, int w = 70) {
        auto* l = new QLabel(text, output);
        l->setGeometry(DialogRect(x, y, w, 8).adjusted(0, -2, 0, 2));
        return l;
    };
    label(QStringLiteral("Interval:"), 16);
    intervalEdit = new QLineEdit(output);
    intervalEdit->setObjectName(QString::number(IDC_INTERVAL));
    intervalEdit->setGeometry(DialogRect(83, 14, 60, 12));
    label(QStringLiteral("ms"), 16, 148, 20);
    label(QStringLiteral("Vertical Units:"), 31);
    unitsVList = new QComboBox(output);
    unitsVList->setObjectName(QString::number(IDC_UNITS_V));
    unitsVList->setGeometry(DialogRect(83, 29, 120, 12));
    FillUnits(unitsVList);
    label(QStringLiteral("Hortizontal Units:"), 46);
    unitsHList = new QComboBox(output);
    unitsHList->setObjectName(QString::number(IDC_UNITS_H));
    unitsHList->setGeometry(DialogRect(83, 44, 120, 12));
    FillUnits(unitsHList);

    // Only the buttons of the base dialog exist at this point. They move down to the new bottom
    // row and keep their horizontal place and size; formatButton is created afterwards with its
    // own position.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QRect g = button->geometry();
        g.moveTop(DialogRect(0, 169, 0, 0).top());
        button->setGeometry(g);
    }
    formatButton = new QPushButton(QStringLiteral("Define Output Format..."), this);
    formatButton->setObjectName(QString::number(IDC_DEFINE_FORMAT));
    formatButton->setGeometry(DialogRect(7, 169, 110, 14));
    formatButton->setIcon(AsciiButtonPicture(AsciiPicture::Format));
    // Without this, Enter could press this button while it has the focus order's default role, and
    // open the format dialog.
    formatButton->setAutoDefault(false);
    connect(formatButton, &QPushButton::clicked, this, &CDialogAsciiConfig::OnDefineFormat);
    return CDialogConfig::OnInitDialog();
}

void CDialogAsciiConfig::LoadSettings()
{
    CDialogConfig::LoadSettings();
    // intervalEdit stands for all the output controls: until OnInitDialog has built them, there is
    // nothing to fill.
    if (!intervalEdit)
        return;
    QString value;
    GetParameter(record.advancedOptions, value, QStringLiteral("interval"));
    intervalEdit->setText(value.isEmpty() ? QStringLiteral("1000") : value);
    GetParameter(record.advancedOptions, value, QStringLiteral("unitsV"));
    SelectUnit(unitsVList, value);
    GetParameter(record.advancedOptions, value, QStringLiteral("unitsH"));
    SelectUnit(unitsHList, value);
}

void CDialogAsciiConfig::SaveSettings()
{
    CDialogConfig::SaveSettings();
    if (!intervalEdit)
        return;
    SetParameter(record.advancedOptions, QStringLiteral("unitsH"), QString::number(unitsHList->currentData().toInt()));
    SetParameter(record.advancedOptions, QStringLiteral("unitsV"), QString::number(unitsVList->currentData().toInt()));
    // strtol stops at the first character that is not part of a number: "250 ms" is stored as 250,
    // and text with no leading number as 0.
    const long interval = std::strtol(intervalEdit->text().trimmed().toLatin1().constData(), nullptr, 10);
    SetParameter(record.advancedOptions, QStringLiteral("interval"), QString::asprintf("%ld", interval));
}

void CDialogAsciiConfig::OnDefineFormat()
{
    QString format;
    GetParameter(record.advancedOptions, format, QStringLiteral("format"));
    // The nested dialog works on its own copy of the text, so Cancel leaves the record's format as
    // it was.
    CDialogFormat dialog(format, this);
    if (dialog.exec() == QDialog::Accepted)
        SetParameter(record.advancedOptions, QStringLiteral("format"), dialog.format);
}
