/*
 * Edits a private copy of the user tool bars and hands it back only when the dialog is accepted.
 * Rows of the bar list and of the button list stand for indexes into that copy, so a step that
 * changes the copy must refresh the matching list before the next click is handled. A change of
 * bar goes through the row handler, which refills the button list and then sets which buttons are
 * enabled. Command keys travel as item data, from the command list into a bar's commands.
 */
#include "foundation/ui/DialogCustomize.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

CDialogCustomize::CDialogCustomize(CUserToolBars& bars, QWidget* parent)
    : QDialog(parent), m_bars(bars), m_state(bars.State())
{
    setObjectName(QStringLiteral("Customize"));
    setWindowTitle(QStringLiteral("Customize"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);

    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("toolbarsPage"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Toolbars:"), page), 0, 0);
    m_barList = new QListWidget(page);
    m_barList->setObjectName(QStringLiteral("toolbars"));
    grid->addWidget(m_barList, 1, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Toolbar name:"), page));
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("toolbarName"));
    nameRow->addWidget(m_name);
    grid->addLayout(nameRow, 2, 0);
    auto* barButtons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), page);
    m_new->setObjectName(QStringLiteral("new"));
    m_rename = new QPushButton(QStringLiteral("&Rename"), page);
    m_rename->setObjectName(QStringLiteral("rename"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), page);
    m_delete->setObjectName(QStringLiteral("delete"));
    barButtons->addWidget(m_new);
    barButtons->addWidget(m_rename);
    barButtons->addWidget(m_delete);
    grid->addLayout(barButtons, 3, 0);

    grid->addWidget(new QLabel(QStringLiteral("Buttons of the toolbar:"), page), 0, 1);
    m_buttonList = new QListWidget(page);
    m_buttonList->setObjectName(QStringLiteral("toolbarButtons"));
    grid->addWidget(m_buttonList, 1, 1);
    m_remove = new QPushButton(QStringLiteral("Re&move"), page);
    m_remove->setObjectName(QStringLiteral("remove"));
    grid->addWidget(m_remove, 3, 1);

    grid->addWidget(new QLabel(QStringLiteral("Commands:"), page), 0, 2);
    m_commandList = new QListWidget(page);
    m_commandList->setObjectName(QStringLiteral("commands"));
    // The command list is filled once. Each item carries its command's key, which OnAdd stores in
    // the bar; the text is for display only.
    for (QAction* a : m_bars.Commands()) {
        auto* item = new QListWidgetItem(a->icon(), CUserToolBars::PlainText(a->text()), m_commandList);
        item->setData(Qt::UserRole, CUserToolBars::CommandKey(a));
    }
    grid->addWidget(m_commandList, 1, 2);
    m_add = new QPushButton(QStringLiteral("&Add"), page);
    m_add->setObjectName(QStringLiteral("add"));
    grid->addWidget(m_add, 3, 2);
    m_pages->addTab(page, QStringLiteral("Toolbars"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    // A double click does not pass through the Add button and so ignores its disabled state; OnAdd
    // therefore checks for itself that a bar is selected.
    connect(m_commandList, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_barList, &QListWidget::currentRowChanged, this, [this] {
        // With no bar selected the name field keeps its text, so a name typed there can still be
        // used by OnNew.
        if (const SUserToolBar* bar = Selected())
            m_name->setText(bar->name);
        FillButtonList();
        UpdateButtons();
    });
    connect(m_buttonList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_commandList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // Comes after the connections, so that selecting the first bar also puts its name into the
    // name field.
    FillBarList(0);
    resize(720, 420);
}

void CDialogCustomize::AddPage(QWidget* page, const QString& title)
{
    // The "Toolbars" page stays last: adding A and then B gives A, B, Toolbars, with A shown.
    m_pages->insertTab(m_pages->count() - 1, page, title);
    m_pages->setCurrentIndex(0);
}

// Null when no row is current. The pointer leads into m_state, so it must not be kept across a
// push_back or erase there.
SUserToolBar* CDialogCustomize::Selected()
{
    const int row = m_barList->currentRow();
    return row >= 0 && row < static_cast<int>(m_state.size()) ? &m_state[static_cast<size_t>(row)] : nullptr;
}

void CDialogCustomize::FillBarList(int select)
{
    m_barList->clear();
    for (const SUserToolBar& bar : m_state)
        m_barList->addItem(bar.name);
    // The clamp keeps the selection in range: after the last of three bars is deleted, select is 2
    // and row 1 is chosen. An empty state has no valid range and must skip it.
    if (!m_state.empty())
        m_barList->setCurrentRow(std::clamp(select, 0, static_cast<int>(m_state.size()) - 1));
    // With no bars setCurrentRow is skipped; these calls still empty the button list and disable
    // what needs a bar.
    FillButtonList();
    UpdateButtons();
}

void CDialogCustomize::FillButtonList()
{
    m_buttonList->clear();
    const SUserToolBar* bar = Selected();
    if (!bar)
        return;
    // One item per key, in order, so that a row is also the index OnRemove deletes. A key with no
    // matching command is listed by the key itself and can still be removed.
    for (const QString& key : bar->commands) {
        QAction* a = m_bars.FindCommand(key);
        auto* item = new QListWidgetItem(a ? a->icon() : QIcon(), a ? CUserToolBars::PlainText(a->text()) : key, m_buttonList);
        item->setData(Qt::UserRole, key);
    }
}

void CDialogCustomize::UpdateButtons()
{
    const bool selected = Selected() != nullptr;
    m_new->setEnabled(m_state.size() < static_cast<size_t>(CUserToolBars::MaxCount));
    m_rename->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_add->setEnabled(selected && m_commandList->currentRow() >= 0);
    m_remove->setEnabled(selected && m_buttonList->currentRow() >= 0);
}

void CDialogCustomize::OnNew()
{
    if (m_state.size() >= static_cast<size_t>(CUserToolBars::MaxCount))
        return;
    // An id of 0 means that none has been found yet, which also ends the loop. With FirstId and
    // FirstId + 2 in use, the new bar gets FirstId + 1 and the default name "Custom 2".
    SUserToolBar bar;
    // The lowest free number.
    for (int id = CUserToolBars::FirstId; id <= CUserToolBars::LastId && bar.id == 0; ++id)
        if (std::none_of(m_state.begin(), m_state.end(), [id](const SUserToolBar& b) { return b.id == id; }))
            bar.id = id;
    bar.name = m_name->text().trimmed();
    // Selecting a bar copies its name into the field, so an unchanged field would repeat that
    // name; the numbered name is used instead. Names of the other bars are not compared.
    if (bar.name.isEmpty() || (Selected() && Selected()->name == bar.name))
        bar.name = QStringLiteral("Custom %1").arg(bar.id - CUserToolBars::FirstId + 1);
    m_state.push_back(bar);
    FillBarList(static_cast<int>(m_state.size()) - 1);
}

void CDialogCustomize::OnRename()
{
    SUserToolBar* bar = Selected();
    const QString name = m_name->text().trimmed();
    if (!bar || name.isEmpty())
        return;
    bar->name = name;
    // The item is changed in place, which keeps the selection and the button list as they are.
    m_barList->currentItem()->setText(name);
}

void CDialogCustomize::OnDelete()
{
    const int row = m_barList->currentRow();
    if (!Selected())
        return;
    m_state.erase(m_state.begin() + row);
    // The same row now holds the bar that followed the deleted one, so that one is selected, or
    // the new last bar when the end was deleted.
    FillBarList(row);
}

void CDialogCustomize::OnAdd()
{
    SUserToolBar* bar = Selected();
    QListWidgetItem* item = m_commandList->currentItem();
    if (!bar || !item)
        return;
    const QString key = item->data(Qt::UserRole).toString();
    // A bar holds a command at most once; adding it again changes nothing.
    if (bar->commands.contains(key))
        return;
    bar->commands << key;
    FillButtonList();
    m_buttonList->setCurrentRow(m_buttonList->count() - 1);
    UpdateButtons();
}

void CDialogCustomize::OnRemove()
{
    SUserToolBar* bar = Selected();
    const int row = m_buttonList->currentRow();
    if (!bar || row < 0 || row >= bar->commands.size())
        return;
    bar->commands.removeAt(row);
    FillButtonList();
    // Selects the button that moved up, so that repeated clicks remove one after another. Removing
    // the only button gives min(0, -1) = -1, no selection, and Remove is disabled.
    m_buttonList->setCurrentRow(std::min(row, static_cast<int>(m_buttonList->count()) - 1));
    UpdateButtons();
}

void CDialogCustomize::accept()
{
    // The one place where the edits reach the bars; closing by Cancel discards m_state with the
    // dialog.
    m_bars.SetState(m_state);
    QDialog::accept();
}
