/*
 * Lists the length units and hands the chosen code to ChangeUnits in the app. Each item carries
 * its unit code as user data, so accept does not depend on names or row numbers.
 */
#include "HullShaper/DialogUnits.h"

#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "HullShaper/DialogRows.h"
#include "HullShaper/HullShaperApp.h"

CDialogUnits::CDialogUnits(CHullShaperApp& app, QWidget* parent) : QDialog(parent), m_app(app), m_openedWith(app.unitCode)
{
    setWindowTitle(QStringLiteral("Select Design Units"));
    auto* box = new QGroupBox(QStringLiteral("Select Design Units"));
    auto* v = new QVBoxLayout(box);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("1000"));
    v->addWidget(m_list);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(hullshaper::OkCancel(this));

    // LoadUnits returns at once while the list has entries; clearing it forces a new read of the
    // database.
    m_app.units.clear();
    m_app.LoadUnits();
    m_list->setUpdatesEnabled(false);
    for (const SDesignUnit& u : m_app.units) {
        auto* item = new QListWidgetItem(u.name, m_list);
        item->setData(Qt::UserRole, u.code);
        if (u.code == m_app.unitCode)
            m_list->setCurrentItem(item);
    }
    m_list->setUpdatesEnabled(true);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

void CDialogUnits::accept()
{
    QListWidgetItem* item = m_list->currentItem();
    // An item can be current without being selected, so both are tested.
    if (!item || !item->isSelected()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Please select an unit from the list first !"));
        return;
    }
    const int32_t code = item->data(Qt::UserRole).toInt();
    bool convert = false;
    // The question appears only for a different unit; on No the code still changes and the
    // coordinates keep their numbers.
    if (code != m_openedWith)
        convert = QMessageBox::question(this, windowTitle(),
                                        QStringLiteral("The unit setting has changed. Do you want to convert all coordinates to the "
                                                       "new units ?"),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    m_app.ChangeUnits(code, convert);
    QDialog::accept();
}
