/*
 * Offers a fixed table of placeholders and hands back the one chosen. The constructor fills the
 * list; OK and a double click both go through accept, which keeps the row's first column for
 * Result. Callers run the dialog modally and read Result only after it was accepted, as
 * CDialogFooter does. The text is returned as it stands, with no value substituted.
 */
#include "shell/dialogs/DialogPlaceHolders.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CDialogPlaceHolders::CDialogPlaceHolders(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogPlaceHolders"));
    setWindowTitle(QStringLiteral("Select Placeholder"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1414"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Placeholder"), QStringLiteral("Description")});
    m_list->setMinimumSize(560, 380);
    // Gives the first column three tenths of the list width less 20: 540 * 3 / 10 = 162.
    // Multiplying first matters, as 3 / 10 alone is 0 in integers.
    m_list->setColumnWidth(0, (560 - 20) * 3 / 10);
    // The first text of each pair is what Result returns, so editing it changes what ends up in
    // the caller's line; the second is only shown.
    static const char* const rows[][2] = {
        {"<%SECTION%>", "The currently selected cross section."},
        {"<%RAWFILE%>", "The raw data file that is recorded."},
        {"<%MAPDATUM%>", "The map datum used in the project's projection."},
        {"<%PROJECTION%>", "The project's projection."},
        {"<%VUNITS%>", "The vertical units used in the project's projection."},
        {"<%HUNITS%>", "The horizontal units used in the project's projection."},
        {"<%TIME%>", "The current time."},
        {"<%DATE_SHORT%>", "The current date (short)."},
        {"<%DATE_LONG%>", "The current date (long)."},
        {"<%PROJECTNAME%>", "The project name."},
        {"<%PROJECTFOLDER%>", "The project folder."},
        {"<%PROJECTDESCRIPTION%>", "The project description."},
        {"<%SURVEYOR%>", "Name of the surveyor."},
        {"<%OPERATOR%>", "Name of the operator."},
        {"<%EASTING%>", "The current easting position."},
        {"<%NORTHING%>", "The current northing position."},
        {"<%LONGITUDE%>", "The current longitude position."},
        {"<%LATITUDE%>", "The current latitude position."},
        {"<%SPEED%>", "The current speed."},
        {"<%COURSE%>", "The current course."},
    };
    // Each row goes in at the top: the list shows them in reverse order.
    for (const auto& row : rows)
        m_list->insertTopLevelItem(0, new QTreeWidgetItem({QLatin1String(row[0]), QLatin1String(row[1])}));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogPlaceHolders::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The double click has already made its row the current one, so accept finds it through
    // currentItem.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this]() { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void CDialogPlaceHolders::accept()
{
    // Cleared before the check, so a refused OK cannot leave an earlier choice behind in Result.
    m_result.clear();
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;   // no row marked: the dialog stays open
    m_result = item->text(0);
    QDialog::accept();
}
