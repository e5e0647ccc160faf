/*
 * Cuts the shared configuration dialog down to its link settings: what the output has no use for
 * is hidden, the window shrinks and the buttons move up, all before the base class runs its own
 * initialisation.
 */
#include "SentenceOutput/DialogSentenceOutput.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "framework/PluginApp.h"

CDialogSentenceOutput::CDialogSentenceOutput(QWidget* parent) : CDialogConfig(parent)
{
    setWindowTitle(QStringLiteral("NMEA0183 - Output - Plugin"));
}

bool CDialogSentenceOutput::OnInitDialog()
{
    // No device group: the output has no protocol to choose.
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (group->title() != QStringLiteral("Connection"))
            group->hide();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Protocol:"))
            label->hide();
    if (QWidget* protocol = GetDlgItem(IDC_PROTOCOL))
        protocol->hide();
    const QRect size = DialogRect(0, 0, 232, 127);
    setFixedSize(size.width(), size.height());
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QRect g = button->geometry();
        // Only the top edge changes, so each button keeps its column and size. Top 106 in a height
        // of 127 leaves 21 units for the row.
        g.moveTop(DialogRect(0, 106, 0, 0).top());
        button->setGeometry(g);
    }
    return CDialogConfig::OnInitDialog();
}

BV_PLUGIN_EXPORT_CONFIGURE(CDialogSentenceOutput)
