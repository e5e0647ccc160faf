/*
 * Calculates and checks NMEA 0183 checksums in two plain text functions and puts a small dialog in
 * front of them. Both functions strip the leading dollar signs, test for the asterisk and for
 * unprintable characters, and return an outcome holding either an error text or a result; they
 * keep no state and need no window. Each button handler reads its own input field, passes the text
 * to its function and hands the outcome to Show, which fills the shared result field and adds a
 * message box for an error.
 */
#include "StarCheckDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace starcheck {
namespace {

const QString kNoDollar = QStringLiteral(
    "The sentence does not seem to be a valid NMEA0183 checksum. The dollar sign prefix is missing.");
const QString kInvalidCharacters = QStringLiteral(
    "The sentence does not seem to be a valid NMEA0183 checksum. The sentence contains invalid characters.");

// The sentence without its leading dollar signs; false when it does not start with one.
bool StripDollars(const QString& sentence, QString& rest)
{
    // Nothing is trimmed before this test, so a sentence typed with a leading space counts as one
    // without a dollar sign. "rest" is left untouched on failure.
    if (!sentence.startsWith(QLatin1Char('$')))
        return false;
    qsizetype i = 0;
    // The size test ends the loop for a text of dollar signs alone: "$$" leaves an empty rest and
    // still succeeds.
    while (i < sentence.size() && sentence[i] == QLatin1Char('$'))
        ++i;
    rest = sentence.mid(i);
    return true;
}

// Accepts the codes 32 to 126, so a tab, a carriage return or an accented letter fails. An empty
// text passes.
bool PrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    }
    return true;
}

// Starts from 0, so an empty text gives 0; "AB" gives 0x41 ^ 0x42 = 0x03. Both callers test
// PrintableAscii first, so the mask to 8 bits loses nothing there.
unsigned XorOf(QStringView text)
{
    unsigned x = 0;
    for (const QChar c : text)
        x ^= c.unicode() & 0xFFu;
    return x;
}

} // namespace

// The tests run from the most basic to the most detailed, and the first one that fails decides the
// message. "$AB" passes all of them and becomes "$AB*03".
SOutcome Calculate(const QString& sentence)
{
    QString rest;
    if (!StripDollars(sentence, rest))
        return {true, kNoDollar};
    if (rest.contains(QLatin1Char('*')))
        return {true, QStringLiteral("Please enter a NMEA0183 sentence without a checksum field (*XX)")};
    if (!PrintableAscii(rest))
        return {true, kInvalidCharacters};
    // A single dollar sign is put back whatever number was typed, so "$$AB" also gives "$AB*03".
    // The two-digit format keeps the leading zero.
    return {false, QLatin1Char('$') + rest + QString::asprintf("*%02X", XorOf(rest))};
}

// Reads the stated checksum, computes the real one and reports both. For "$AB*03" both are 0x03
// and the result is OK.
SOutcome Check(const QString& sentence)
{
    QString rest;
    if (!StripDollars(sentence, rest))
        return {true, kNoDollar};
    if (!rest.contains(QLatin1Char('*')))
        return {true, QStringLiteral("The sentence does not contain a checksum field")};
    // The stated checksum: the hexadecimal digits after the last "*" up to the first other
    // character (none: 0); only its low 8 bits count.
    unsigned stated = 0;
    // The asterisk was found above, so lastIndexOf can't return -1 here. With nothing after it the
    // loop doesn't run and the stated value stays 0.
    for (const QChar c : QStringView(rest).mid(rest.lastIndexOf(QLatin1Char('*')) + 1)) {
        // isDigit also accepts the decimal digits of other scripts; the test against 128 keeps
        // those out, since subtracting '0' from them would give no digit value.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                          : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                       : -1;
        if (digit < 0)
            break;
        // Each digit moves the earlier ones up four bits and the mask drops what leaves the low
        // byte: "124" goes through 0x01 and 0x12 to 0x24.
        stated = ((stated << 4) | static_cast<unsigned>(digit)) & 0xFFu;
    }
    // Covers the whole rest, the checksum field included, so a bad character after the asterisk is
    // refused as well.
    if (!PrintableAscii(rest))
        return {true, kInvalidCharacters};
    const unsigned calculated = XorOf(QStringView(rest).left(rest.indexOf(QLatin1Char('*'))));
    // A mismatch is a valid answer, not an error outcome: it reads "ERROR" in the result field but
    // opens no message box.
    return {false, QString::asprintf("Sentence Checksum = [0x%02X], Calculated Checksum = [0x%02X], Result = %s", stated,
                                     calculated, stated == calculated ? "OK" : "ERROR")};
}

} // namespace starcheck

CStarCheckDlg::CStarCheckDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - NMEA0183 Checksum Calculator"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    const QIcon buttonIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);

    auto* layout = new QVBoxLayout(this);
    // Builds one group with label, field and button. "edit" and "push" are references to the
    // member pointers, so each call also sets the members that the handlers and the connections
    // below use.
    auto sentenceRow = [&](const QString& title, const QString& initial, const char* editId, const QString& button,
                           const char* buttonId, QLineEdit*& edit, QPushButton*& push) {
        auto* group = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(group);
        row->addWidget(new QLabel(QStringLiteral("Sentence:"), group));
        edit = new QLineEdit(initial, group);
        edit->setObjectName(QString::fromLatin1(editId));
        edit->setMinimumWidth(420);
        row->addWidget(edit, 1);
        push = new QPushButton(buttonIcon, button, group);
        push->setObjectName(QString::fromLatin1(buttonId));
        row->addWidget(push);
        layout->addWidget(group);
    };
    sentenceRow(QStringLiteral("Calculate Checksum for a NMEA0183 sentence"),
                QStringLiteral("$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D"), "1000", QStringLiteral("Calculate"), "1001",
                m_toComplete, m_calculate);
    // The sample carries its correct checksum, so pressing Check on the untouched text shows 0x24
    // twice and OK.
    sentenceRow(QStringLiteral("Check validity of a NMEA0183 sentence with checksum included"),
                QStringLiteral("$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24"), "1002", QStringLiteral("Check"), "1003",
                m_toCheck, m_check);

    auto* resultGroup = new QGroupBox(QStringLiteral("Result"), this);
    auto* resultRow = new QHBoxLayout(resultGroup);
    resultRow->addWidget(new QLabel(QStringLiteral("Result:"), resultGroup));
    m_result = new QLineEdit(QStringLiteral("N/A"), resultGroup);
    m_result->setObjectName(QStringLiteral("1004"));
    m_result->setReadOnly(true);
    resultRow->addWidget(m_result, 1);
    layout->addWidget(resultGroup);

    auto* about = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    about->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(
        QStringLiteral("Use this freeware tool, shipped with Tervaloquine Bathovista, to calculate a NMEA0183 checksum for "
                       "a sentence without checksum, or to validate the checksum of a NMEA0183 sentence with a checksum "
                       "field present."),
        this);
    text->setWordWrap(true);
    about->addWidget(text, 1);
    layout->addLayout(about);
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.tervaloquine.com/manual/starcheck\">For more information "
                                           "on how to use this utility, click here to read the online manual.</a>"),
                            this);
    link->setObjectName(QStringLiteral("1005"));
    link->setOpenExternalLinks(true);
    layout->addWidget(link);

    // Connected only after both rows are built, because the button pointers are null until then.
    connect(m_calculate, &QPushButton::clicked, this, &CStarCheckDlg::OnCalculate);
    connect(m_check, &QPushButton::clicked, this, &CStarCheckDlg::OnCheck);
}

void CStarCheckDlg::OnCalculate()
{
    Show(starcheck::Calculate(m_toComplete->text()));
}

void CStarCheckDlg::OnCheck()
{
    Show(starcheck::Check(m_toCheck->text()));
}

// The field is filled before the message box opens, since the box blocks until it is closed; the
// text then stays readable in the field.
void CStarCheckDlg::Show(const starcheck::SOutcome& outcome)
{
    m_result->setText(outcome.text);
    if (outcome.error)
        QMessageBox::warning(this, windowTitle(), outcome.text, QMessageBox::Ok);
}
