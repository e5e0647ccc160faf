#pragma once
// "SideScan" page of the preferences: the side-scan beam widths and the towfish offsets (in the
// vertical unit of the map system, stored in metres). Loads when it becomes the active tab,
// stores when it is left.
#include <cstdint>

#include "shell/preferences/PageServices.h"
#include "shell/preferences/PropertyPage.h"

class QLabel;
class QLineEdit;

class CPropPageSideScan : public CPropertyPage {
public:
    explicit CPropPageSideScan(QWidget* parent = nullptr);
    CPropPageSideScan(const CPageServices& services, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    void Load();
    void Store();

private:
    CPageServices m_services;
    std::int32_t m_unit = 9001;
    QLineEdit* m_draft;
    QLineEdit* m_offsetX;
    QLineEdit* m_offsetY;
    QLineEdit* m_loV;
    QLineEdit* m_hiV;
    QLineEdit* m_loH;
    QLineEdit* m_hiH;
    QList<QLabel*> m_unitLabels;
};
