/*
 * Computes how strongly sea water absorbs sound and shows the result in a small dialog. Calculate
 * reads the five edits with LeadingNumber, passes the values to Absorption, and writes the loss
 * per metre and its power ratio to the two result labels. Nothing is calculated until that button
 * is pressed, so the results start empty. The dialog keeps no values of its own: the edits are
 * read afresh each time.
 */
#include "AcousticLossDlg.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <system_error>

#include "BathovistaVersion.h"

namespace acousticloss {

// Adds three contributions: two dissolved substances and the water itself. In each, A is the
// strength and P the correction for depth; f1 and f2 are the relaxation frequencies in kHz of the
// two substances. Both dissolved terms vanish at zero salinity when f is above zero.
double Absorption(double f, double T, double D, double S, double pH)
{
    const double c = 1412.0 + 3.21 * T + 1.19 * S + 0.0167 * D;
    // Boric acid
    const double A1 = 8.86 / c * std::pow(10.0, 0.78 * pH - 5.0);
    const double P1 = 1.0;
    // The 273 turns Celsius into kelvin. At 8 degrees and 35 ppt this gives about 1.04 kHz, and f2
    // below about 67.7 kHz.
    const double f1 = 2.8 * std::sqrt(S / 35.0) * std::pow(10.0, 4.0 - 1245.0 / (T + 273.0));
    // Magnesium sulphate
    const double A2 = 21.44 * (S / c) * (1.0 + 0.025 * T);
    const double P2 = 1.0 - 1.37e-4 * D + 6.2e-9 * D * D;
    const double f2 = 8.17 * std::pow(10.0, 8.0 - 1990.0 / (T + 273.0)) / (1.0 + 0.0018 * (S - 35.0));
    // Pure water
    const double A3 = T <= 20.0 ? 4.937e-4 - 2.59e-5 * T + 9.11e-7 * T * T - 1.5e-8 * T * T * T
                                : 3.964e-4 - 1.146e-5 * T + 1.45e-7 * T * T - 6.5e-10 * T * T * T;
    // The two A3 polynomials above nearly meet at their switch point of 20 degrees, 2.201e-4
    // against 2.200e-4, so the result has no visible step there.
    const double P3 = 1.0 - 3.83e-5 * D + 4.9e-10 * D * D;
    const double f_2 = f * f;
    // Far above its relaxation frequency a dissolved term levels off at A * P * f1 or f2, while
    // the water term keeps growing with the square of f. For the dialog's initial values the three
    // terms are about 0.11, 40.24 and 69.77, together 110.1 dB/km.
    return A1 * P1 * f1 * f_2 / (f1 * f1 + f_2) + A2 * P2 * f2 * f_2 / (f2 * f2 + f_2) + A3 * P3 * f_2;
}

double LeadingNumber(const QString& text)
{
    // Read with the C library's rules whatever the user's locale: blanks, a sign, digits with a
    // point, an exponent; what follows the number is ignored.
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    while (first < last && (*first == ' ' || *first == '\t'))
        ++first;
    // std::from_chars accepts a minus sign but no plus sign, so the plus is skipped by hand.
    if (first < last && *first == '+')
        ++first;
    double value = 0.0;
    // Text without a number and a number outside the range of double both end here. The end
    // position is not checked, so "8,5" gives 8.
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

} // namespace acousticloss

CAcousticLossDlg::CAcousticLossDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Sound Absorption Calculator"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MediaVolume));

    auto* layout = new QVBoxLayout(this);
    auto* inputs = new QGroupBox(QStringLiteral("Mesurements"), this);
    auto* grid = new QGridLayout(inputs);
    // Adds one row of label, edit and unit, and returns the edit for the caller to keep. The
    // numeric object name is the control's identifier.
    auto input = [&](int row, const char* id, const QString& label, const QString& unit, const QString& initial) {
        grid->addWidget(new QLabel(label, inputs), row, 0);
        auto* edit = new QLineEdit(initial, inputs);
        edit->setObjectName(QString::fromLatin1(id));
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(unit, inputs), row, 2);
        return edit;
    };
    m_frequency = input(0, "1000", QStringLiteral("Frequency:"), QStringLiteral("kHz"), QStringLiteral("455"));
    m_temperature = input(1, "1001", QStringLiteral("Temperature:"), QStringLiteral("Celsius"), QStringLiteral("8"));
    m_depth = input(2, "1002", QStringLiteral("Depth:"), QStringLiteral("Meter"), QStringLiteral("10"));
    m_salinity = input(3, "1003", QStringLiteral("Salinity:"), QStringLiteral("ppt"), QStringLiteral("35"));
    m_acidity = input(4, "1004", QStringLiteral("Acidity:"), QStringLiteral("pH"), QStringLiteral("8"));
    layout->addWidget(inputs);

    auto* results = new QGroupBox(QStringLiteral("Result (Aborption)"), this);
    auto* out = new QGridLayout(results);
    auto output = [&](int row, const char* id, const QString& label, const QString& unit) {
        out->addWidget(new QLabel(label, results), row, 0);
        auto* value = new QLabel(results);
        value->setObjectName(QString::fromLatin1(id));
        value->setFrameShape(QFrame::StyledPanel);
        value->setMinimumWidth(90);
        out->addWidget(value, row, 1);
        out->addWidget(new QLabel(unit, results), row, 2);
        return value;
    };
    m_absorption = output(0, "1005", QStringLiteral("Absorption:"), QStringLiteral("db/meter"));
    m_powerFactor = output(1, "1006", QString(), QStringLiteral("power factor"));
    layout->addWidget(results);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* calculate = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Calculate"), this);
    calculate->setObjectName(QStringLiteral("1"));
    // Enter in one of the edits therefore starts the calculation.
    calculate->setDefault(true);
    auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    buttons->addWidget(calculate);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The window's own menu (right click) holds the About entry.
    auto* about = new QAction(QStringLiteral("&About Absorption..."), this);
    about->setObjectName(QStringLiteral("16"));
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Connecting by member function pointer lets these methods serve as slots although the class
    // has no Q_OBJECT.
    connect(calculate, &QPushButton::clicked, this, &CAcousticLossDlg::OnCalculate);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(about, &QAction::triggered, this, &CAcousticLossDlg::OnAbout);
}

void CAcousticLossDlg::OnCalculate()
{
    using acousticloss::LeadingNumber;
    const double alpha = acousticloss::Absorption(LeadingNumber(m_frequency->text()), LeadingNumber(m_temperature->text()),
                                                  LeadingNumber(m_depth->text()), LeadingNumber(m_salinity->text()),
                                                  LeadingNumber(m_acidity->text()));
    // Absorption gives dB per kilometre. The initial values give 110.1 / 1000, shown as 0.110.
    const double perMetre = alpha / 1000.0;
    m_absorption->setText(QString::asprintf("%.3lf", perMetre));
    // Ten decibels are a factor of ten in power, hence the division by 10: 0.110 dB gives 1.0257,
    // the ratio by which the power falls over one metre.
    m_powerFactor->setText(QString::asprintf("%.4lf", std::pow(10.0, perMetre / 10.0)));
}

void CAcousticLossDlg::OnAbout()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About AcousticLoss"),
                    QStringLiteral("AcousticLoss Version " BV_VERSION), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("100"));
    box.setIconPixmap(windowIcon().pixmap(32, 32));
    box.exec();
}
