#pragma once
// "Unit Converter": converts a value between any two units of the unit table, always through the
// metre.
#include <QDialog>
#include <QMetaType>
#include <memory>

#include "foundation/UnitConverter.h"

// The list entries carry their unit table entries.
Q_DECLARE_METATYPE(const CUnitEntry*)
class QComboBox;
class QLineEdit;

class CDialogUnitConverter : public QDialog {
public:
    // The unit table comes from the geodesy database of the data folder, or from databasePath.
    explicit CDialogUnitConverter(QWidget* parent = nullptr, const QString& databasePath = QString());
    ~CDialogUnitConverter() override;

    void Calculate();
    void Swap();

    QComboBox* SourceList() const { return m_sourceList; }
    QComboBox* DestinationList() const { return m_destinationList; }
    QLineEdit* SourceValue() const { return m_sourceValue; }
    QLineEdit* DestinationValue() const { return m_destinationValue; }

private:
    std::unique_ptr<CUnitConverter> m_converter;
    QComboBox* m_sourceList = nullptr;
    QComboBox* m_destinationList = nullptr;
    QLineEdit* m_sourceValue = nullptr;
    QLineEdit* m_destinationValue = nullptr;
};
