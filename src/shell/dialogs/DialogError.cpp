#include "shell/dialogs/DialogError.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CDialogError::CDialogError(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Error"));
    auto* grid = new QGridLayout(this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(48, 48);
    grid->addWidget(m_icon, 0, 0, 3, 1, Qt::AlignTop);
    auto row = [&](int r, const char* caption, QLabel*& value, const char* id) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), r, 1, Qt::AlignTop);
        value = new QLabel(QStringLiteral("N/A"), this);
        value->setObjectName(QString::fromLatin1(id));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(320);
        grid->addWidget(value, r, 2);
    };
    row(0, "Code:", m_codeText, "1082");
    row(1, "Error:", m_errorText, "1078");
    row(2, "Extra:", m_extraText, "1383");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, 3, 0, 1, 3);
}

void CDialogError::OnInitDialog()
{
    m_iconKind = 0;
    if (m_flags & 0x2) {
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
        setWindowTitle(QStringLiteral("Warning!"));
        m_iconKind = 2;
    }
    if (m_flags & 0x1) {
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
        setWindowTitle(QStringLiteral("Error!"));
        m_iconKind = 1;
    }
    m_codeText->setText(m_code);
    m_errorText->setText(m_error);
    m_extraText->setText(m_extra);
}

void CDialogError::showEvent(QShowEvent* e)
{
    OnInitDialog();
    QDialog::showEvent(e);
}
