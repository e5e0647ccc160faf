/*
 * Shows a report as code, error and extra texts beside an icon chosen from bit flags. The setters
 * only store values; OnInitDialog moves them into the controls, and showEvent runs it on every
 * show. A setter called while the dialog is visible therefore has no effect until OnInitDialog
 * runs again.
 */
#include "shell/dialogs/DialogError.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

CDialogError::CDialogError(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Error"));
    auto* grid = new QGridLayout(this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(48, 48);
    grid->addWidget(m_icon, 0, 0, 3, 1, Qt::AlignTop);
    // The value label is passed as a reference to the pointer, so the call fills the member. The
    // caption's object name is "caption" plus the id, which OnInitDialog uses to find it.
    auto row = [&](int r, const char* caption, QLabel*& value, const char* id) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setObjectName(QStringLiteral("caption") + QString::fromLatin1(id));
        grid->addWidget(label, r, 1, Qt::AlignTop);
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
    // Tested after the warning so that it overwrites icon, title and kind: flags of 3 end as an
    // error.
    if (m_flags & 0x1) {
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
        setWindowTitle(QStringLiteral("Error!"));
        m_iconKind = 1;
    }
    // A text is shown on as few lines as the screen allows: the value column is as wide as its
    // longest text, up to two thirds of the screen, and the dialog grows to the wrapped lines.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // An available width of 1920 gives a limit of 1280; without a screen it is 800.
    const int widest = std::max(320, screen ? screen->availableGeometry().width() * 2 / 3 : 800);
    int width = 320;
    const std::pair<QLabel*, const QString*> rows[] = {{m_codeText, &m_code}, {m_errorText, &m_error},
                                                       {m_extraText, &m_extra}};
    for (const auto& [label, text] : rows) {
        label->setText(*text);
        // Lines are measured one by one, because a line feed already breaks the text.
        for (const QString& line : text->split(QLatin1Char('\n')))
            width = std::max(width, label->fontMetrics().horizontalAdvance(line) + 8);
    }
    // Needs a second pass, since the common width is known only after all three texts were
    // measured.
    for (const auto& [label, text] : rows)
        label->setMinimumWidth(std::min(width, widest));
    // Code and error stay "N/A" for the application's reports: rows that say nothing are not shown.
    for (QLabel* label : {m_codeText, m_errorText}) {
        // An empty text is not "N/A", so its row stays visible.
        const bool shown = label->text() != QStringLiteral("N/A");
        label->setVisible(shown);
        if (QLabel* caption = findChild<QLabel*>(QStringLiteral("caption") + label->objectName()))
            caption->setVisible(shown);
    }
    adjustSize();
}

void CDialogError::showEvent(QShowEvent* e)
{
    // Runs before the base handler so that texts and size are settled first.
    OnInitDialog();
    QDialog::showEvent(e);
}
