/*
 * Lets the user pick project objects and hands the choice back as names. The check-box dialogs
 * share one base class: a helper turns the project's list into entries, the constructor makes one
 * tree item per entry, and accept() writes the ticked names to nameList. The waypoint dialog
 * instead keeps pointers beside its list rows and offers the chosen object as well as its name.
 * Both rely on the row number as the index into their vector, so the lists must not be sorted or
 * rearranged after filling.
 */
#include "processing/ui/DialogSelect.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"

namespace {

// The slots are connected through QDialog, but accept() is virtual, so OK reaches the override of
// the dialog passed in.
QDialogButtonBox* SelectDialogButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Name "L1" with comment "north" gives "L1 - (north)"; an empty comment gives plain "L1", without
// empty brackets.
QString SelectItemText(const QString& name, const QString& comment, bool showComments)
{
    return showComments && !comment.isEmpty() ? QStringLiteral("%1 - (%2)").arg(name, comment) : name;
}

} // namespace

// The entries are moved into m_entries before the body runs, so the body must read the member and
// not the emptied parameter.
CDialogSelectList::CDialogSelectList(const QString& objectName, const QString& title, std::vector<Entry> entries,
                                     bool honourNames, QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries)), m_honourNames(honourNames)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    // Items are appended in entry order; the other methods depend on item i standing for
    // m_entries[i].
    for (const Entry& e : m_entries) {
        auto* item = new QTreeWidgetItem(m_tree, {e.text});
        item->setCheckState(0, Qt::Unchecked);
    }
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    // Captures by reference, which is enough since it is called only inside this constructor. The
    // action it connects outlives the constructor and must not refer to locals.
    const auto button = [&](const char* name, const char* text, auto action) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
    };
    // Sets the state of each item both ways, so "Select Visible" also clears ticks on hidden
    // objects. The button actions below copy this lambda because they run after the constructor
    // has returned.
    const auto tickAll = [this](const std::function<bool(const Entry&)>& tick) {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            m_tree->topLevelItem(i)->setCheckState(0, tick(m_entries[static_cast<size_t>(i)]) ? Qt::Checked
                                                                                              : Qt::Unchecked);
    };
    button("selectAll", "Select All", [tickAll] { tickAll([](const Entry&) { return true; }); });
    button("selectNone", "Select None", [tickAll] { tickAll([](const Entry&) { return false; }); });
    button("selectVisible", "Select Visible", [tickAll] { tickAll([](const Entry& e) { return e.visible; }); });
    layout->addLayout(row);
    layout->addWidget(SelectDialogButtons(this));
}

// The names are applied here and not in the constructor, because the caller can set nameList only
// once the object exists. Items are ticked but not unticked, and a name without a matching entry
// has no effect.
void CDialogSelectList::showEvent(QShowEvent* event)
{
    if (m_honourNames) {
        // Skipping empty parts drops the piece after the closing separator: "A;B;" yields A and B.
        const QStringList names = nameList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            if (names.contains(m_entries[static_cast<size_t>(i)].name))
                m_tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    QDialog::showEvent(event);
}

// Rebuilds the list from the ticks, so names passed in do not survive unless ticked. No ticks is a
// valid answer and gives an empty list, unlike the waypoint dialog, which then stays open.
void CDialogSelectList::accept()
{
    nameList.clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->checkState(0) == Qt::Checked)
            nameList += m_entries[static_cast<size_t>(i)].name + QLatin1Char(';');
    QDialog::accept();
}

namespace {

// A null list gives no entries, and so an empty dialog. The returned name stays apart from the
// shown text, so a comment never gets into nameList.
std::vector<CDialogSelectList::Entry> FileEntries(const CRawDataFiles* files, bool showComments)
{
    std::vector<CDialogSelectList::Entry> entries;
    if (files)
        for (const CRawDataFile* f : files->Files())
            entries.push_back({f->name, SelectItemText(f->name, f->comment, showComments), f->visible != 0});
    return entries;
}

// Shows the bare name; there is no comment option for sections.
std::vector<CDialogSelectList::Entry> SectionEntries(const CSections* sections)
{
    std::vector<CDialogSelectList::Entry> entries;
    if (sections)
        for (const CSection* s : sections->Elements())
            entries.push_back({s->name, s->name, s->visible});
    return entries;
}

std::vector<CDialogSelectList::Entry> SoundingEntries(const CSoundings* soundings, bool showComments)
{
    std::vector<CDialogSelectList::Entry> entries;
    if (soundings)
        for (const CSounding* s : soundings->Elements())
            entries.push_back({s->name, SelectItemText(s->name, s->comment, showComments), s->visible});
    return entries;
}

} // namespace

CDialogSelectFiles::CDialogSelectFiles(const CRawDataFiles* files, bool showComments, QWidget* parent)
    : CDialogSelectList(QStringLiteral("CDialogSelectFiles"), QStringLiteral("Select Files"),
                        FileEntries(files, showComments), true, parent)
{
}

// Passes false for honourNames: names set in nameList before showing are ignored and the dialog
// opens with nothing ticked.
CDialogSelectSections::CDialogSelectSections(const CSections* sections, QWidget* parent)
    : CDialogSelectList(QStringLiteral("CDialogSelectSections"), QStringLiteral("Select Cross Sections"),
                        SectionEntries(sections), false, parent)
{
}

CDialogSelectSoundings::CDialogSelectSoundings(const CSoundings* soundings, bool showComments, QWidget* parent)
    : CDialogSelectList(QStringLiteral("CDialogSelectSoundings"), QStringLiteral("Select Sounding Data"),
                        SoundingEntries(soundings, showComments), true, parent)
{
}

// The waypoints are kept as plain pointers, so they must stay alive while the dialog, or the
// pointer from GetSelectedWaypoint(), is in use.
CDialogSelectWaypoint::CDialogSelectWaypoint(const CWaypoints* waypoints, int mode, QWidget* parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("CDialogSelectWaypoint"));
    setWindowTitle(QStringLiteral("Select Waypoint"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available Waypoints")));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("waypoints"));
    m_list->setSelectionMode(mode == 1 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    CSymbolSet symbols;
    std::vector<QImage> images;
    symbols.CopyImageList(images);
    if (waypoints)
        for (CWaypoint* w : waypoints->Elements()) {
            auto* item = new QListWidgetItem(w->name, m_list);
            // A symbol number outside the image list leaves the item without an icon: with 5
            // images, 0 to 4 are valid, while -1 and 5 are not.
            if (w->symbol >= 0 && static_cast<size_t>(w->symbol) < images.size())
                item->setIcon(QIcon(QPixmap::fromImage(images[static_cast<size_t>(w->symbol)])));
            // Added for each item, with or without an icon, so that row i and m_waypoints[i] stay
            // in step.
            m_waypoints.push_back(w);
        }
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = m_list->currentRow();
        if (row >= 0 && m_list->item(row)->isSelected())
            m_chosen = m_waypoints[static_cast<size_t>(row)];
    });
    // A double click finishes at once through QDialog::accept(), bypassing this class's accept().
    // In any mode it returns the one name without a ";". More than one selected row makes it do
    // nothing.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (m_list->selectedItems().size() != 1)
            return;
        m_chosen = m_waypoints[static_cast<size_t>(m_list->row(item))];
        nameList = m_chosen->name;
        QDialog::accept();
    });
    layout->addWidget(m_list);
    layout->addWidget(new QLabel(QStringLiteral("Waypoint Description")));
    auto* description = new QLineEdit;
    description->setObjectName(QStringLiteral("description"));
    description->setReadOnly(true);
    layout->addWidget(description);
    layout->addWidget(SelectDialogButtons(this));
}

// OK without a choice leaves the dialog open, so callers that see it accepted have a name list
// built from at least one waypoint.
void CDialogSelectWaypoint::accept()
{
    // Several names are joined from the selected rows, in list order and not in the order clicked:
    // rows "A" and "C" give "A;C;". This branch does not use m_chosen.
    if (m_mode == 1) {
        QString names;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->isSelected())
                names += m_waypoints[static_cast<size_t>(i)]->name + QLatin1Char(';');
        if (names.isEmpty())
            return;
        nameList = names;
        QDialog::accept();
        return;
    }
    if (!m_chosen)
        return;
    // A single choice returns the bare name, with no ";" after it.
    nameList = m_chosen->name;
    QDialog::accept();
}
