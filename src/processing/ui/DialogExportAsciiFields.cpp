/*
 * Keeps the choice of columns in two members, m_mask for which fields are in and m_included for
 * their order, and treats the two list widgets as a mere picture of them. The button handlers
 * change these members and call FillLists, which rebuilds both lists and ends in UpdateButtons.
 * Each row carries its field's bit, by which a handler finds the field again. The starting choice
 * is read from fieldList when the dialog is shown, so it must be set before that; accept writes
 * the new choice back.
 */
#include "processing/ui/DialogExportAsciiFields.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

CDialogExportAsciiFields::CDialogExportAsciiFields(int kind, QWidget* parent)
    : QDialog(parent), m_catalogue(ExportFields::Catalogue(kind))
{
    setObjectName(QStringLiteral("CDialogExportAsciiFields"));
    setWindowTitle(QStringLiteral("Select fields to be included in ASCII file"));
    auto* layout = new QGridLayout(this);
    m_excludedList = new QListWidget;
    m_excludedList->setObjectName(QStringLiteral("excluded"));
    m_includedList = new QListWidget;
    m_includedList->setObjectName(QStringLiteral("included"));
    for (QListWidget* list : {m_excludedList, m_includedList}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    }
    // A double click does not pass on the row that was hit; it moves whatever is selected, as the
    // arrow buttons do.
    connect(m_excludedList, &QListWidget::itemDoubleClicked, this, [this] { IncludeSelected(); });
    connect(m_includedList, &QListWidget::itemDoubleClicked, this, [this] { ExcludeSelected(); });
    layout->addWidget(new QLabel(QStringLiteral("Excluded Fields:")), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Included Fields:")), 0, 2);
    layout->addWidget(m_excludedList, 1, 0);
    layout->addWidget(m_includedList, 1, 2);

    const auto arrow = [this](const char* name, QStyle::StandardPixmap icon, const char* tip) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(QLatin1String(tip));
        button->setFlat(true);
        return button;
    };
    auto* middle = new QVBoxLayout;
    m_include = arrow("include", QStyle::SP_ArrowRight, "Include the selected fields");
    m_includeAll = arrow("includeAll", QStyle::SP_MediaSeekForward, "Include all fields");
    m_exclude = arrow("exclude", QStyle::SP_ArrowLeft, "Exclude the selected fields");
    m_excludeAll = arrow("excludeAll", QStyle::SP_MediaSeekBackward, "Exclude all fields");
    middle->addStretch();
    for (QPushButton* b : {m_include, m_includeAll, m_exclude, m_excludeAll})
        middle->addWidget(b);
    middle->addStretch();
    layout->addLayout(middle, 1, 1);
    auto* right = new QVBoxLayout;
    m_move[0] = arrow("top", QStyle::SP_MediaSkipBackward, "Move to the top");
    m_move[1] = arrow("up", QStyle::SP_ArrowUp, "Move up");
    m_move[2] = arrow("down", QStyle::SP_ArrowDown, "Move down");
    m_move[3] = arrow("bottom", QStyle::SP_MediaSkipForward, "Move to the bottom");
    // These replace the sideways skip icons that the first and last button were created with.
    m_move[0]->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    m_move[3]->setIcon(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    right->addStretch();
    for (int i = 0; i < 4; ++i) {
        right->addWidget(m_move[i]);
        // i is captured by value as the code for Move, so m_move must keep the order top, up,
        // down, bottom.
        connect(m_move[i], &QPushButton::clicked, this, [this, i] { Move(i); });
    }
    right->addStretch();
    layout->addLayout(right, 1, 3);
    connect(m_include, &QPushButton::clicked, this, [this] { IncludeSelected(); });
    connect(m_includeAll, &QPushButton::clicked, this, [this] { IncludeAll(); });
    connect(m_exclude, &QPushButton::clicked, this, [this] { ExcludeSelected(); });
    connect(m_excludeAll, &QPushButton::clicked, this, [this] { ExcludeAll(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    // accept is virtual, so OK runs the override below that writes fieldList.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 4);
}

// Starts afresh from fieldList, so choices left from an earlier run do not linger. The tokens form
// the outer loop, which makes their order the order of m_included: "Northing,Easting" puts
// Northing first wherever the catalogue has it. A token that equals no catalogue name is dropped.
void CDialogExportAsciiFields::showEvent(QShowEvent* event)
{
    m_mask = 0;
    m_included.clear();
    for (const QString& token : ExportFields::Tokens(fieldList))
        for (const CExportField& field : m_catalogue)
            if (field.name == token)
                Include(field);
    FillLists();
    QDialog::showEvent(event);
}

// Mask and order must change together: a bit set without an entry in m_included would leave the
// field in neither list.
void CDialogExportAsciiFields::Include(const CExportField& field)
{
    m_mask |= field.Id();
    m_included.push_back(field);
}

void CDialogExportAsciiFields::FillLists()
{
    for (QListWidget* list : {m_excludedList, m_includedList}) {
        list->setUpdatesEnabled(false);
        // Clearing selected rows could otherwise run UpdateButtons on half-filled lists; with
        // signals blocked it runs once, at the end.
        list->blockSignals(true);
        list->clear();
    }
    // Excluded fields appear in catalogue order, however they were taken out, while the included
    // ones follow m_included.
    for (const CExportField& field : m_catalogue)
        if (!(m_mask & field.Id())) {
            // Passing the list to the constructor inserts the row and makes the list its owner, so
            // clear() deletes it.
            auto* item = new QListWidgetItem(field.name, m_excludedList);
            item->setData(Qt::UserRole, field.bit);
        }
    for (const CExportField& field : m_included)
        if (m_mask & field.Id()) {
            auto* item = new QListWidgetItem(field.name, m_includedList);
            item->setData(Qt::UserRole, field.bit);
        }
    for (QListWidget* list : {m_excludedList, m_includedList}) {
        list->blockSignals(false);
        list->setUpdatesEnabled(true);
    }
    UpdateButtons();
}

void CDialogExportAsciiFields::IncludeSelected()
{
    // Rows are visited from top to bottom, so the selected fields are appended in catalogue order,
    // not in the order they were clicked. The lists are rebuilt only after the loop because
    // FillLists deletes the items being read here.
    for (int i = 0; i < m_excludedList->count(); ++i) {
        const QListWidgetItem* item = m_excludedList->item(i);
        if (!item->isSelected())
            continue;
        const int bit = item->data(Qt::UserRole).toInt();
        for (const CExportField& field : m_catalogue)
            if (field.bit == bit) {
                Include(field);
                break;
            }
    }
    FillLists();
}

void CDialogExportAsciiFields::IncludeAll()
{
    // Sets all 64 bits, even those no field uses, as the mask is only tested against fields.
    // Copying the catalogue also discards the order chosen so far.
    m_mask = ~std::uint64_t(0);
    m_included = m_catalogue;
    FillLists();
}

void CDialogExportAsciiFields::ExcludeSelected()
{
    for (int i = 0; i < m_includedList->count(); ++i) {
        const QListWidgetItem* item = m_includedList->item(i);
        if (!item->isSelected())
            continue;
        const int bit = item->data(Qt::UserRole).toInt();
        // The 1 is widened to 64 bits before the shift, since an int is too narrow for the high
        // bits. Bit 3, for example, clears the value 8 and leaves the rest. FillLists tests Id(),
        // so bit and Id() must agree.
        m_mask &= ~(std::uint64_t(1) << bit);
        // If the entry stayed in m_included, including the field again would list it twice.
        const auto it = std::find_if(m_included.begin(), m_included.end(), [bit](const CExportField& f) { return f.bit == bit; });
        if (it != m_included.end())
            m_included.erase(it);
    }
    FillLists();
}

void CDialogExportAsciiFields::ExcludeAll()
{
    m_mask = 0;
    m_included.clear();
    FillLists();
}

void CDialogExportAsciiFields::Move(int where)
{
    const QList<QListWidgetItem*> selected = m_includedList->selectedItems();
    // UpdateButtons looks only at the selection, so the buttons are also enabled when the sole
    // included field is selected; that case ends here.
    if (m_included.size() < 2 || selected.size() != 1)
        return;
    const int bit = selected.first()->data(Qt::UserRole).toInt();
    const auto found = std::find_if(m_included.begin(), m_included.end(), [bit](const CExportField& f) { return f.bit == bit; });
    if (found == m_included.end())
        return;
    const size_t i = static_cast<size_t>(found - m_included.begin());
    const size_t last = m_included.size() - 1;
    // Each case exchanges two entries and leaves the others in place. With A,B,C,D and C selected,
    // top gives C,B,A,D, up gives A,C,B,D, and down and bottom both give A,B,D,C. A field already
    // at the end it is sent to stays there.
    switch (where) {
    case 0: if (i > 0) std::swap(m_included[i], m_included[0]); break;
    case 1: if (i > 0) std::swap(m_included[i], m_included[i - 1]); break;
    case 2: if (i < last) std::swap(m_included[i], m_included[i + 1]); break;
    default: if (i < last) std::swap(m_included[i], m_included[last]); break;
    }
    FillLists();
    // FillLists has dropped the selection, so the moved field is found by its bit and selected
    // again, and the same button can be pressed repeatedly.
    m_includedList->blockSignals(true);
    for (int k = 0; k < m_includedList->count(); ++k)
        m_includedList->item(k)->setSelected(m_includedList->item(k)->data(Qt::UserRole).toInt() == bit);
    m_includedList->blockSignals(false);
    UpdateButtons();
}

void CDialogExportAsciiFields::UpdateButtons()
{
    const int excludedSelected = static_cast<int>(m_excludedList->selectedItems().size());
    const int includedSelected = static_cast<int>(m_includedList->selectedItems().size());
    m_include->setEnabled(excludedSelected > 0);
    // Needs no selection, only a field that is still excluded.
    m_includeAll->setEnabled(m_excludedList->count() > 0);
    m_exclude->setEnabled(includedSelected > 0);
    m_excludeAll->setEnabled(includedSelected > 0);
    // Move works on exactly one row, so two selected rows disable all four buttons.
    for (QPushButton* b : m_move)
        b->setEnabled(includedSelected == 1);
}

void CDialogExportAsciiFields::accept()
{
    QStringList names;
    // The names follow the order of m_included, and with nothing included fieldList becomes empty.
    // Cancel does not come through here, so fieldList then keeps the value it had.
    for (const CExportField& field : m_included)
        if (m_mask & field.Id())
            names << field.name;
    fieldList = names.join(QLatin1Char(','));
    QDialog::accept();
}
