/*
 * Lets the user build the output format as one line of text and draws the small icons shared by
 * the ASCII output's dialogs. The add buttons all end in Append, which puts a literal token or the
 * name chosen in CDialogPlaceHolders at the end of the edit field. The member format keeps the
 * initial text until accept has checked the edited one, so a caller should read it only after exec
 * returns Accepted.
 */
#include "AsciiOutput/DialogFormat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "AsciiOutput/DialogPlaceHolders.h"

// Paints the picture anew at each call on a 16 by 16 pixmap, so no image resources are needed. The
// switch has a case for each AsciiPicture; a value added without one would give an empty,
// transparent icon.
QIcon AsciiButtonPicture(AsciiPicture picture)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap starts with undefined contents, so it has to be cleared before the strokes are
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case AsciiPicture::Ok: {
        painter.setPen(QPen(QColor(0, 150, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        painter.drawPath(tick);
        break;
    }
    case AsciiPicture::Cancel:
        painter.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case AsciiPicture::Format:
        // A page with lines of text.
        painter.setPen(QPen(QColor(60, 60, 60), 1.0));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (double y : {4.5, 7.5, 10.5})
            painter.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    case AsciiPicture::Add:
        painter.setPen(QPen(QColor(0, 90, 190), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    }
    return QIcon(pixmap);
}

// The constructor fills both format and the edit field from the initial text. From then on typing
// and the add buttons change only the field.
CDialogFormat::CDialogFormat(const QString& initial, QWidget* parent) : QDialog(parent), format(initial)
{
    setWindowTitle(QStringLiteral("Define ASCII Output Format"));
    setModal(true);
    resize(560, 220);
    auto* hint = new QLabel(QStringLiteral("Use this dialog to define the format of the messages sent over the serial "
                                           "port or network port.\nYou can use placeholders to define the places where "
                                           "real-time navigation data will be inserted."),
                            this);
    hint->setWordWrap(true);
    auto* group = new QGroupBox(QStringLiteral("Format"), this);
    edit = new QLineEdit(initial, group);
    edit->setObjectName(QString::number(IDC_FORMAT));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(edit);

    auto* adds = new QGridLayout;
    // One row for each add button, in display order. The id serves as the object name and decides
    // in the click handler what is appended. The loop below counts to 4, so a new row needs that
    // bound raised as well.
    const struct {
        int id;
        const char* text;
    } buttons[] = {{IDC_ADD_PLACEHOLDER, "Add Placeholder..."},
                   {IDC_ADD_TAB, "Add Tab"},
                   {IDC_ADD_LF, "Add Line Feed"},
                   {IDC_ADD_CR, "Add Carriage Return"}};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(buttons[i].text), this);
        button->setObjectName(QString::number(buttons[i].id));
        button->setIcon(AsciiButtonPicture(AsciiPicture::Add));
        // Keeps Enter for the OK button, so that pressing it in the edit field does not add a
        // token.
        button->setAutoDefault(false);
        adds->addWidget(button, 0, i);
        // The handler runs long after the loop and the local table are gone, so it captures a copy
        // of the id.
        const int id = buttons[i].id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == IDC_ADD_PLACEHOLDER)
                OnAddPlaceholder();
            else
                Append(id == IDC_ADD_TAB ? QStringLiteral("<TAB>")
                                         : id == IDC_ADD_LF ? QStringLiteral("<LF>") : QStringLiteral("<CR>"));
        });
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setIcon(AsciiButtonPicture(AsciiPicture::Ok));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setIcon(AsciiButtonPicture(AsciiPicture::Cancel));
    cancel->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(group);
    layout->addLayout(adds);
    layout->addStretch();
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &CDialogFormat::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialogFormat::reject);
}

// Adds at the end of the text wherever the cursor stands: "A" followed by the tab button becomes
// "A<TAB>". The token stays readable text here and is not turned into a control character.
void CDialogFormat::Append(const QString& text)
{
    edit->setText(edit->text() + text);
}

void CDialogFormat::OnAddPlaceholder()
{
    CDialogPlaceHolders dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        Append(dialog.placeholder);
}

// OK and Enter both come through this override. Refused text, such as "x=1", stays in the field
// and the dialog stays open for correction.
void CDialogFormat::accept()
{
    // The format is kept in the device's ";"-separated key=value settings, where these two
    // characters would cut it short.
    if (edit->text().contains(QLatin1Char(';')) || edit->text().contains(QLatin1Char('='))) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The format cannot contain the characters ';' and '='."));
        return;
    }
    // Set before the base accept closes the dialog, so the text is in place when exec returns to
    // the caller.
    format = edit->text();
    QDialog::accept();
}
