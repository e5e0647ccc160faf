/*
 * Builds the whole about box in the constructor: an icon beside the program name, a version group
 * and one OK button that closes the dialog.
 */
#include "HullShaper/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tervaloquine Bathovista"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Widgets made without a parent are adopted by this dialog once their layout is attached, so
    // nothing is deleted here.
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    top->addWidget(icon);
    top->addWidget(new QLabel(QStringLiteral("Bathovista HullShaper")), 1);
    layout->addLayout(top);
    auto* info = new QGroupBox(QStringLiteral("Version Info"));
    auto* v = new QVBoxLayout(info);
    v->addWidget(new QLabel(QStringLiteral("Tervaloquine")));
    layout->addWidget(info);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
