#pragma once
// DESO 17 echosounder: the fixed-column telegram of two depths and the heave. Swapping is read
// for every line. The DESO 11/14/15 plug-in derives from this class with other column positions.
#include "framework/sounder/SounderApp.h"
#include "framework/sounder/SounderDecoders.h"
#include "framework/sounder/ui/SounderDialog.h"

class CChartSounder17App : public CSounderApp {
public:
    CChartSounder17App();

    // Caption of the configuration dialog ("<family> Configuration").
    QString DialogCaption() const;
    // Groups of the configuration dialog: "Device" with the latency, "Channels" with the swap box.
    static QList<CSounderDialog::Group> DialogGroups();

protected:
    // A sounder of the same telegram with its own short name, family text and columns.
    CChartSounder17App(const QString& shortName, const QString& family, const bvsounder::DesoColumns& columns);

    bvsounder::SounderReading Decode(const QByteArray& line) override;

private:
    QString m_family;
    bvsounder::DesoColumns m_columns;
};
