/*
 * Lays out seven read-only fields and fills them from two positions with their distance and the
 * bearings both ways. The constructor creates the fields empty; exec runs OnInitDialog before the
 * dialog opens, because the caller sets the public positions only after construction. Text gives
 * the same seven strings by index.
 */
#include "PositionDesk/DialogDistance.h"
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/HelperGeometry.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

CDialogDistance::CDialogDistance(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Distance and Azimuth"));
    auto* layout = new QVBoxLayout(this);
    // Each group writes its fields into m_fields from index first on, so 0, 2 and 4 with counts 2,
    // 2 and 3 fill the seven places without overlap. Object names run from 1141 to 1147.
    auto group = [&](const char* title, const char* const* labels, int first, int count) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < count; ++i) {
            grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), box), i, 0);
            auto* field = new QLineEdit(box);
            field->setReadOnly(true);
            field->setObjectName(QString::number(1141 + first + i));
            field->setMinimumWidth(200);
            grid->addWidget(field, i, 1);
            m_fields[first + i] = field;
        }
        layout->addWidget(box);
    };
    const char* const position[] = {"Latitude:", "Longitude:"};
    const char* const result[] = {"Distance:", "Azimuth:", "Reverse Azimuth:"};
    group("From", position, 0, 2);
    group("To", position, 2, 2);
    group("Distance and Azimuth", result, 4, 3);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void CDialogDistance::OnInitDialog()
{
    QString text;
    m_fields[0]->setText(CPositionDeskApp::FormatLatitudeText(firstLatitude, 2, text));
    m_fields[1]->setText(CPositionDeskApp::FormatLongitudeText(firstLongitude, 2, text));
    m_fields[2]->setText(CPositionDeskApp::FormatLatitudeText(secondLatitude, 2, text));
    m_fields[3]->setText(CPositionDeskApp::FormatLongitudeText(secondLongitude, 2, text));
    const double d = VincentyDistance(firstLatitude, firstLongitude, secondLatitude, secondLongitude);
    // From 1000 metres on the unit changes: 12345.678 reads "12.35 Kilometres", 850.4 reads "850
    // Metres".
    m_fields[4]->setText(d >= 1000.0 ? QString::asprintf("%3.2lf Kilometres", d / 1000.0)
                                     : QString::asprintf("%3.0lf Metres", d));
    // Azimuths read 0 to below 360: one that rounds up to 360.0 is north.
    auto azimuthText = [](double azimuth) {
        // Rounding comes before the comparison, so 359.96 becomes 360.0 and then "0.0".
        double tenths = std::round(azimuth * 10.0) / 10.0;
        if (tenths >= 360.0)
            tenths -= 360.0;
        return QString::asprintf("%3.1lf", tenths);
    };
    m_fields[5]->setText(
        azimuthText(GreatCircleBearing(firstLatitude, firstLongitude, secondLatitude, secondLongitude)));
    // The reverse azimuth is the bearing computed with the two points swapped.
    m_fields[6]->setText(
        azimuthText(GreatCircleBearing(secondLatitude, secondLongitude, firstLatitude, firstLongitude)));
}

QString CDialogDistance::Text(int index) const
{
    // An index outside 0 to 6 gives an empty text.
    return index >= 0 && index < 7 ? m_fields[index]->text() : QString();
}

int CDialogDistance::exec()
{
    OnInitDialog();
    return QDialog::exec();
}
