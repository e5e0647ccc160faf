/*
 * Converts a typed number from one unit to another and shows the result as text. The constructor
 * loads the unit table and fills both boxes in the same order; their entries hold pointers
 * obtained from m_converter, not copies. Calculate and Swap work directly on the texts and indices
 * of the widgets, so no value is stored besides them.
 */
#include "geodesy/ui/DialogUnitConverter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "foundation/UnitConverter.h"
#include "geodesy/ui/DialogImages.h"

namespace {

// The leading number of a text, as the C library reads it; text that is no number gives 0.
double ReadNumber(const QString& text)
{
    // The bytes need a name of their own, since strtod reads through a pointer into them. "12.5
    // ft" stops at the blank and gives 12.5.
    const QByteArray bytes = text.trimmed().toUtf8();
    return std::strtod(bytes.constData(), nullptr);
}

// Null when nothing is chosen, as with an empty unit table; Calculate then leaves the result field
// alone.
const CUnitEntry* EntryOf(const QComboBox* list)
{
    if (list->currentIndex() < 0)
        return nullptr;
    return list->currentData().value<const CUnitEntry*>();
}

} // namespace

CDialogUnitConverter::CDialogUnitConverter(QWidget* parent, const QString& databasePath)
    : QDialog(parent), m_converter(std::make_unique<CUnitConverter>())
{
    setWindowTitle(QStringLiteral("Unit Converter"));
    setObjectName(QStringLiteral("CDialogUnitConverter"));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_sourceList = new QComboBox(this);
    m_sourceList->setObjectName(QStringLiteral("1015"));
    m_sourceValue = new QLineEdit(this);
    m_sourceValue->setObjectName(QStringLiteral("1077"));
    m_destinationList = new QComboBox(this);
    m_destinationList->setObjectName(QStringLiteral("1017"));
    m_destinationValue = new QLineEdit(this);
    m_destinationValue->setObjectName(QStringLiteral("1078"));
    grid->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 0);
    grid->addWidget(m_sourceList, 0, 1);
    grid->addWidget(m_sourceValue, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("To:"), this), 1, 0);
    grid->addWidget(m_destinationList, 1, 1);
    grid->addWidget(m_destinationValue, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* calculate = new QPushButton(DialogButtonImage(374), QStringLiteral("Calculate"), this);
    calculate->setObjectName(QStringLiteral("1337"));
    auto* swap = new QPushButton(DialogButtonImage(521), QStringLiteral("Swap"), this);
    swap->setObjectName(QStringLiteral("1311"));
    auto* close = new QPushButton(DialogButtonImage(351), QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    buttons->addWidget(calculate);
    buttons->addWidget(swap);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(calculate, &QPushButton::clicked, this, &CDialogUnitConverter::Calculate);
    connect(swap, &QPushButton::clicked, this, &CDialogUnitConverter::Swap);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    if (databasePath.isEmpty())
        m_converter->Load();
    else
        m_converter->LoadFrom(databasePath);
    // Both boxes get the same units in the same order, so one index means the same unit in either.
    // Swap relies on this when it exchanges bare indices.
    for (const CUnitEntry* e = m_converter->GetFirstUnit(); e; e = m_converter->GetNextUnit()) {
        m_sourceList->addItem(e->name, QVariant::fromValue(e));
        m_destinationList->addItem(e->name, QVariant::fromValue(e));
    }
    if (m_sourceList->count() > 0) {
        m_sourceList->setCurrentIndex(0);
        m_destinationList->setCurrentIndex(0);
    }
}

CDialogUnitConverter::~CDialogUnitConverter() = default;

void CDialogUnitConverter::Calculate()
{
    const CUnitEntry* source = EntryOf(m_sourceList);
    const CUnitEntry* destination = EntryOf(m_destinationList);
    if (!m_converter || !source || !destination)
        return;
    const double v = ReadNumber(m_sourceValue->text());
    // 9001 is the metre. Two international feet become 0.6096 here, and the second call turns that
    // into the target unit.
    const double m = m_converter->Convert(source->id, 9001, v);
    const double r = m_converter->Convert(9001, destination->id, m);
    // Six decimals are printed: one third appears as 0.333333, and a result below 0.0000005 as
    // 0.000000.
    m_destinationValue->setText(QString::asprintf("%lf", r));
}

// Exchanges units and numbers without converting. Everything is read before anything is written,
// otherwise one side would overwrite the other. The numbers are reformatted on the way: "5" comes
// back as 5.000000, and text that is no number as 0.000000.
void CDialogUnitConverter::Swap()
{
    const double source = ReadNumber(m_sourceValue->text());
    const double destination = ReadNumber(m_destinationValue->text());
    const int sourceIndex = m_sourceList->currentIndex();
    m_sourceList->setCurrentIndex(m_destinationList->currentIndex());
    m_destinationList->setCurrentIndex(sourceIndex);
    m_sourceValue->setText(QString::asprintf("%lf", destination));
    m_destinationValue->setText(QString::asprintf("%lf", source));
}
