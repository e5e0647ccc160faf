/*
 * Shows the geoid models of the geodesy database in a list, edits their records and fetches or
 * removes their grid files. List rows carry the model's numId as user data, and m_selected
 * remembers the model that the property fields, the editing and the final choice refer to. The
 * dialog has two modes: normally OK accepts the marked row, while between BeginEntry and EndEntry
 * the same button saves a record and Cancel only drops the entry. Work that changes the database
 * or the folder ends with FillList, which rebuilds the rows and loses the mark, and then Reselect,
 * which restores mark and fields.
 */
#include "geodesy/ui/DialogSelectGeoid.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "foundation/WebInstaller.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/CountryFlags.h"
#include "geodesy/ui/DialogImages.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace {

const QString kGeoidCaption = QStringLiteral("Select Geoid Model");

// No is the default button, so Enter pressed in haste declines. The callers compare the answer
// with Yes and treat anything else as a refusal.
QMessageBox::StandardButton AskGeoid(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, kGeoidCaption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

void TellGeoid(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, kGeoidCaption, text);
}

} // namespace

// Builds the widgets, connects them, and fills the country box and then the list. No row is marked
// at the end; Reselect marks a model and shows its properties.
CDialogSelectGeoid::CDialogSelectGeoid(QWidget* parent, CCfg* cfg) : QDialog(parent), m_cfg(cfg)
{
    setWindowTitle(kGeoidCaption);
    setObjectName(QStringLiteral("CDialogSelectGeoid"));
    auto* layout = new QVBoxLayout(this);

    auto* listBox = new QGroupBox(QStringLiteral("Select Geoid"), this);
    auto* listLayout = new QHBoxLayout(listBox);
    m_list = new QTreeWidget(listBox);
    m_list->setObjectName(QStringLiteral("1391"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Geoid")});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(16, 11));
    m_list->setMinimumSize(420, 200);
    // A fifth of the minimum list width less 5 pixels: 420 / 5 - 5 = 79.
    m_list->setColumnWidth(0, 420 / 5 - 5);
    listLayout->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_add = new QPushButton(DialogButtonImage(756), QStringLiteral("A&dd"), listBox);
    m_add->setObjectName(QStringLiteral("1027"));
    m_modify = new QPushButton(DialogButtonImage(755), QStringLiteral("&Modify"), listBox);
    m_modify->setObjectName(QStringLiteral("1042"));
    m_delete = new QPushButton(DialogButtonImage(350), QStringLiteral("&Delete..."), listBox);
    m_delete->setObjectName(QStringLiteral("1041"));
    auto* refresh = new QPushButton(DialogButtonImage(365), QStringLiteral("&Refresh"), listBox);
    refresh->setObjectName(QStringLiteral("1420"));
    for (QPushButton* b : {m_add, m_modify, m_delete, refresh})
        side->addWidget(b);
    side->addStretch();
    listLayout->addLayout(side);
    layout->addWidget(listBox);

    auto* props = new QGroupBox(QStringLiteral("Geoid Properties"), this);
    auto* g = new QGridLayout(props);
    m_name = new QLineEdit(props);
    m_name->setObjectName(QStringLiteral("1024"));
    m_name->setReadOnly(true);
    m_country = new QComboBox(props);
    m_country->setObjectName(QStringLiteral("1212"));
    m_country->setEnabled(false);
    m_country->setIconSize(QSize(16, 11));
    m_file = new QLineEdit(props);
    m_file->setObjectName(QStringLiteral("1077"));
    m_file->setReadOnly(true);
    m_browse = new QPushButton(DialogButtonImage(365), QStringLiteral("Browse..."), props);
    m_browse->setObjectName(QStringLiteral("1097"));
    m_browse->setEnabled(false);
    g->addWidget(new QLabel(QStringLiteral("Name:"), props), 0, 0);
    g->addWidget(m_name, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Country:"), props), 1, 0);
    g->addWidget(m_country, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("File:"), props), 2, 0);
    g->addWidget(m_file, 2, 1);
    g->addWidget(m_browse, 2, 2);
    layout->addWidget(props);

    // OnDownload reads the same profile value with the same default, so the link and the downloads
    // lead to one server. The text goes into an HTML attribute below and is therefore escaped.
    const QString server = bvplatform::CProfile::GetString(QStringLiteral("Downloads"), QStringLiteral("Server"), DefaultServer());
    auto* link = new QLabel(QStringLiteral("<a href=\"%1/geoids\">Click here for a list of downloadable geoid models on our "
                                           "Bathovista website.</a>")
                                .arg(server.toHtmlEscaped()),
                            this);
    link->setObjectName(QStringLiteral("1079"));
    link->setOpenExternalLinks(true);
    layout->addWidget(link);
    auto* note = new QLabel(QStringLiteral("Please note that geoids displayed in red are not installed. For more information "
                                           "on how to install additional geoid models, please click the link above, or "
                                           "right-click the item for more options."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    auto* folder = new QPushButton(DialogButtonImage(365), QStringLiteral("Open Geoids Folder..."), this);
    folder->setObjectName(QStringLiteral("1443"));
    buttons->addWidget(folder);
    buttons->addStretch();
    m_ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    // Enter in a text field presses this button, which means Save while an entry is open.
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The lambda fixes copy to false; a direct connection would pass the checked flag of the
    // clicked signal as copy.
    connect(m_add, &QPushButton::clicked, this, [this]() { OnAdd(false); });
    connect(m_modify, &QPushButton::clicked, this, &CDialogSelectGeoid::OnModify);
    connect(m_delete, &QPushButton::clicked, this, &CDialogSelectGeoid::OnDelete);
    // FillList drops the mark, so the remembered model is marked again afterwards.
    connect(refresh, &QPushButton::clicked, this, [this]() {
        FillList();
        Reselect(m_selected);
    });
    connect(m_browse, &QPushButton::clicked, this, &CDialogSelectGeoid::OnBrowse);
    connect(folder, &QPushButton::clicked, this,
            []() { QDesktopServices::openUrl(QUrl::fromLocalFile(GetGeoidsFolder())); });
    connect(m_ok, &QPushButton::clicked, this, &CDialogSelectGeoid::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CDialogSelectGeoid::OnCancel);
    // Clearing the list or its selection can also lead here. With no row selected m_selected keeps
    // its model, which is what allows a refill to restore the mark. An id of 0 is ignored because
    // 0 stands for "no model" throughout the dialog.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this]() {
        const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
        if (sel.size() == 1 && sel.front()->data(0, Qt::UserRole).toInt() != 0) {
            m_selected = sel.front()->data(0, Qt::UserRole).toInt();
            ShowProperties();
        }
    });
    // A double click accepts directly, without passing through OnOK. The mark is read again
    // because the clicked row need not be the selected one.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        m_selected = MarkedModel();
        ShowProperties();
        if (m_selected != 0)
            accept();
    });

    // Countries with their flags.
    if (m_cfg) {
        // The database id travels as item data. The entries are sorted by name, so the index in
        // the box says nothing about the country's id; ShowProperties and the saving code go
        // through the data.
        ForEachCountryWithFlag(*m_cfg, "SELECT numId, strCountry FROM tblCountries ORDER BY strCountry",
                               [this](const QIcon& flag, const QString& name, int id) { m_country->addItem(flag, name, id); });
    }
    FillList();
}

CDialogSelectGeoid::~CDialogSelectGeoid() = default;

QString CDialogSelectGeoid::DefaultServer()
{
    return QStringLiteral("https://downloads.tervaloquine.invalid");
}

bool CDialogSelectGeoid::IsInstalled(const QString& file)
{
    // The name is checked before it becomes part of a path. The folder text is joined to it
    // without a separator, here as in OnDownload and OnUninstall, so GetGeoidsFolder has to end in
    // one.
    if (!IsValidFileName(file))
        return false;
    const QFileInfo info(GetGeoidsFolder() + file);
    return info.isFile() && info.size() > 0;
}

// Rebuilds the rows from the database and leaves m_selected alone. Without a service, or when the
// database does not open, the list stays empty.
void CDialogSelectGeoid::FillList()
{
    m_list->clear();
    if (!m_cfg)
        return;
    QStringList pictures;
    m_cfg->LoadCountryFlags(pictures);
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
        // A result of 1 means that a row is ready; any other code, the end of the rows as well as
        // an error, ends the loop.
        for (int rc = db.QueryA("SELECT * FROM tblGeoidModels ORDER BY strDescription"); rc == 1; rc = db.NextRow()) {
            int id = 0, country = 0;
            QString name, file;
            db.GetFieldInt("numId", id);
            db.GetFieldInt("numCountry", country);
            db.GetFieldString("strDescription", name);
            db.GetFieldString("strFile", file);
            // The list shows numId + 8000, so model 36 appears as 8036. The user data set below
            // holds the plain 36, and that is the number used for queries.
            auto* item = new QTreeWidgetItem(m_list, {QString::asprintf("%ld", static_cast<long>(id) + 8000), name});
            // An index outside the loaded pictures leaves the row without a flag.
            const int flag = m_cfg->FindFlagIndex(country);
            if (flag >= 0 && flag < pictures.size())
                item->setIcon(0, QIcon(pictures[flag]));
            // The colour is more than decoration: BuildContextMenu compares it with the same red
            // to choose between installing and uninstalling. Change both places together.
            item->setForeground(1, IsInstalled(file) ? QColor(Qt::black) : QColor(207, 0, 0));
            item->setData(0, Qt::UserRole, id);
        }
        db.Close();
    }
    db.Unload();
}

// Loads the record of m_selected into the property fields, reading the database rather than the
// list. The texts are cleared first, so a model that is not found, 0 for instance, leaves name and
// file empty.
void CDialogSelectGeoid::ShowProperties()
{
    m_name->clear();
    m_file->clear();
    if (!m_cfg)
        return;
    CSQLite db;
    db.Initialize();
    // The chain stops at the first call that fails, so Step runs only on a prepared and bound
    // statement. Here 1 is wanted, a row; the writing statements elsewhere expect 0 from Step.
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0 &&
        db.PrepareA("SELECT * FROM tblGeoidModels where (numId=?1)") == 0 && db.BindInt(1, m_selected) == 0 &&
        db.Step() == 1) {
        QString name, file;
        int country = 0;
        db.GetFieldString("strDescription", name);
        db.GetFieldString("strFile", file);
        db.GetFieldInt("numCountry", country);
        m_name->setText(name);
        m_file->setText(file);
        // findData gives -1 for a country that is not in the box. The box then shows no entry, and
        // ValidateEntry refuses to save until one is chosen.
        m_country->setCurrentIndex(m_country->findData(country));
    }
    db.Close();
    db.Unload();
}

// Marks the model's row and makes it the dialog's current model. m_selected takes the value even
// when no row matches, and 0 leaves the dialog without a chosen model.
void CDialogSelectGeoid::Reselect(std::int32_t model)
{
    // With the list's signals blocked, the selection handler does not run for each step below;
    // ShowProperties is called once at the end instead.
    const QSignalBlocker block(m_list);
    m_list->clearSelection();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == model) {
            item->setSelected(true);
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
        }
    }
    m_selected = model;
    ShowProperties();
}

// The model of the row marked right now, or 0. It can differ from m_selected, which outlives a
// lost mark. The current row alone is not enough, as a row can stay current after its selection
// was cleared.
std::int32_t CDialogSelectGeoid::MarkedModel() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : 0;
}

// ---------------------------------------------------------------------------------------------
// Entering data

void CDialogSelectGeoid::BeginEntry(bool adding, bool keepFile)
{
    // Refused before any field or flag changes, so the dialog stays in its normal mode.
    if (!m_cfg || !m_cfg->IsDatabaseWritable()) {
        TellGeoid(this, QStringLiteral("It seems the database can only be opened as read-only database.\nIt is not "
                                       "possible to add or modify items.\nTry to run the software as an Administrator."));
        return;
    }
    // Exactly one of the two flags is true during an entry and neither outside it. OnOK and
    // OnCancel decide by these flags, not by the button's text.
    m_adding = adding;
    m_modifying = !adding;
    if (adding) {
        // A new model starts without a name. Its file is kept only for a copy, while the country
        // box keeps its entry in both cases. When modifying, all shown values stay as the starting
        // point.
        m_name->clear();
        if (!keepFile)
            m_file->clear();
    }
    m_name->setReadOnly(false);
    m_file->setReadOnly(false);
    m_add->setEnabled(false);
    m_modify->setEnabled(false);
    m_delete->setEnabled(false);
    m_browse->setEnabled(true);
    m_country->setEnabled(true);
    m_name->setFocus();
    // A disabled list keeps clicks from changing m_selected during the entry: the UPDATE in OnOK
    // writes to that record, and OnCancel shows it again.
    m_list->setEnabled(false);
    m_ok->setText(QStringLiteral("&Save"));
}

// Undoes the widget changes of BeginEntry and clears both flags. The typed texts stay in the
// fields, so the callers follow with Reselect, which loads the stored values.
void CDialogSelectGeoid::EndEntry()
{
    m_name->setReadOnly(true);
    m_file->setReadOnly(true);
    m_list->setEnabled(true);
    m_ok->setText(QStringLiteral("OK"));
    m_browse->setEnabled(false);
    m_country->setEnabled(false);
    m_add->setEnabled(true);
    m_modify->setEnabled(true);
    m_delete->setEnabled(true);
    m_adding = m_modifying = false;
}

// m_selected stays on the previous model while the new one is typed, so Cancel finds its way back
// to it.
void CDialogSelectGeoid::OnAdd(bool copy)
{
    BeginEntry(true, copy);
}

void CDialogSelectGeoid::OnModify()
{
    if (m_selected == 0)
        return;
    // keepFile has no effect here, as BeginEntry clears fields only when adding.
    BeginEntry(false, true);
}

// Reports the first problem found and leaves the entry open for correction. An empty file name is
// accepted; only a name that is present gets checked.
bool CDialogSelectGeoid::ValidateEntry()
{
    if (m_name->text().isEmpty()) {
        TellGeoid(this, QStringLiteral("Missing required field: Name."));
        return false;
    }
    // The index is -1 when no country is shown; an entry whose id is 0 is refused as well.
    if (m_country->currentIndex() < 0 || m_country->currentData().toInt() == 0) {
        TellGeoid(this, QStringLiteral("You need to specify a country or region for this grid."));
        return false;
    }
    // The file is looked for, downloaded to and removed from the Geoids folder only.
    if (!m_file->text().isEmpty() && !IsValidFileName(m_file->text())) {
        TellGeoid(this, QStringLiteral("The file must be a file name without a folder."));
        return false;
    }
    return true;
}

void CDialogSelectGeoid::OnOK()
{
    // In the normal mode the mark is read afresh, so a remembered model without a marked row is
    // not accepted; the message asks for a choice instead.
    if (!m_adding && !m_modifying) {
        m_selected = MarkedModel();
        ShowProperties();
        if (m_selected != 0)
            accept();
        else
            TellGeoid(this, QStringLiteral("You did not select a geoid model from the list. Select a geoidel or click "
                                           "'Cancel' to exit this dialog."));
        return;
    }
    if (!ValidateEntry())
        return;
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
        const bool adding = m_adding;
        // The first three parameters are the same in both statements. ?4 exists only in the UPDATE
        // and is therefore bound only when modifying.
        const int rc = db.PrepareA(adding ? "INSERT INTO tblGeoidModels ( strDescription, strFile, numCountry ) VALUES "
                                            "( ?1, ?2, ?3 )"
                                          : "UPDATE tblGeoidModels SET strDescription = ?1, strFile=?2, numCountry = ?3 "
                                            "WHERE ( numId = ?4 )");
        if (rc == 0) {
            db.BindString(1, m_name->text());
            db.BindString(2, m_file->text());
            db.BindInt(3, m_country->currentData().toInt());
            if (!adding)
                db.BindInt(4, m_selected);
            // Step gives 0 when the statement finished without a row. The INSERT leaves numId to
            // the database, so the new record is found as the one with the highest number and
            // becomes the selected model.
            if (db.Step() == 0 && adding && db.QueryA("SELECT MAX(numId) as numRecord FROM tblGeoidModels") == 1)
                db.GetFieldInt("numRecord", m_selected);
        }
        db.Close();
    }
    db.Unload();
    // The order matters: the list must hold the new or renamed row before Reselect can mark it,
    // and EndEntry must have closed the entry before the stored values are shown.
    FillList();
    EndEntry();
    Reselect(m_selected);
}

// During an entry this drops only the entry and shows the stored record again; a second Cancel
// then closes the dialog.
void CDialogSelectGeoid::OnCancel()
{
    if (m_adding || m_modifying) {
        EndEntry();
        Reselect(m_selected);
        return;
    }
    // The qualified call is needed: this class's own reject calls OnCancel, so a plain reject()
    // would recurse without end.
    QDialog::reject();
}

// Escape and the window's close button arrive here through QDialog, so they too end an open entry
// first instead of closing the dialog over it.
void CDialogSelectGeoid::reject()
{
    OnCancel();
}

// Deletes the record of m_selected. The grid file stays in the folder; OnUninstall is the command
// that removes it.
void CDialogSelectGeoid::OnDelete()
{
    if (m_selected == 0 || !m_cfg)
        return;
    if (AskGeoid(this, QStringLiteral("Are you sure you want to delete this geoid model ?\nYou cannot undo this action.")) !=
        QMessageBox::Yes)
        return;
    CSQLite db;
    db.Initialize();
    // m_selected becomes 0 only when every step succeeded. After a failure it still names the
    // model, and Reselect marks it again.
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0 && db.PrepareA("DELETE FROM tblGeoidModels WHERE ( numId = ?1 )") == 0 &&
        db.BindInt(1, m_selected) == 0 && db.Step() == 0)
        m_selected = 0;
    db.Close();
    db.Unload();
    FillList();
    Reselect(m_selected);
}

void CDialogSelectGeoid::OnBrowse()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), GetGeoidsFolder(),
                                                      QStringLiteral("Bathovista Geoid Files (*.geo)"));
    // Only the name is taken: choosing /data/local.geo enters local.geo. The file is not copied,
    // and a cancelled dialog leaves the text alone.
    if (!path.isEmpty())
        m_file->setText(QFileInfo(path).fileName());
}

// May ask a question, so it is more than a getter. A refusal returns 0 but leaves m_selected
// unchanged, and a second call would ask again.
std::int32_t CDialogSelectGeoid::GetSelectedGeoid()
{
    if (m_selected == 0 || !m_cfg)
        return m_selected;
    QString file;
    if (m_cfg->OpenDatabase() == 0) {
        m_cfg->GetGeoidFile(m_selected, file);
        m_cfg->CloseDatabase();
    }
    if (!IsInstalled(file) &&
        AskGeoid(this, QStringLiteral("The selected geoid model hasn't been installed.\nAre you sure you want to use it ?")) !=
            QMessageBox::Yes)
        return 0;
    return m_selected;
}

// ---------------------------------------------------------------------------------------------
// Download, install and uninstall

int CDialogSelectGeoid::OnDownload()
{
    // Works on the marked row. The number is kept in a local because events are processed during
    // the transfer, and the same model is to be marked afterwards.
    const std::int32_t model = MarkedModel();
    if (!m_cfg || model <= 0)
        return -1;
    QString file;
    if (m_cfg->OpenDatabase() == 0) {
        m_cfg->GetGeoidFile(model, file);
        m_cfg->CloseDatabase();
    }
    // Failure is the starting value, so an unusable file name or a session that does not open ends
    // in the message below without further code.
    int result = -1;
    if (IsValidFileName(file)) {
        const QString server =
            bvplatform::CProfile::GetString(QStringLiteral("Downloads"), QStringLiteral("Server"), DefaultServer());
        const QString url = server + QStringLiteral("/files/geoids/") + file;
        const QString target = GetGeoidsFolder() + file;
        // The transfer runs on a worker; the window stays responsive and shows that it works.
        std::atomic<bool> done{false};
        // The worker uses this function's locals by reference, so the function must not go on past
        // them before the join. done is atomic because the loop below polls it; result is a plain
        // int and is read only after the join.
        std::thread worker([&]() {
            CWebInstaller installer;
            if (installer.OpenSession() == 0)
                result = installer.Download(url, target, 1);
            done = true;
        });
        // An empty cancel text gives no Cancel button, and the range 0 to 0 shows a busy bar
        // without a percentage. The minimum duration below keeps the window from flashing up for
        // transfers shorter than 300 ms.
        QProgressDialog progress(QStringLiteral("Downloading and installing %1 ...").arg(file), QString(), 0, 0, this);
        progress.setWindowTitle(kGeoidCaption);
        progress.setWindowModality(Qt::WindowModal);   // no second command while this one runs
        progress.setMinimumDuration(300);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Each pass handles pending events for at most 50 ms before done is tested again, so the
        // progress window can appear and repaint.
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // The join makes the worker's result visible here and ends its use of the locals.
        worker.join();
        QApplication::restoreOverrideCursor();
        if (result == 0 && !IsInstalled(file))
            result = -1;   // the archive did not hold the model's file
    }
    if (result != 0)
        TellGeoid(this, QStringLiteral("Failed to download and/or install the geoid model. Please refer to the Bathovista "
                                       "event log (Help => Event Log) for more information on this failure."));
    else
        FillList();
    Reselect(model);
    return result;
}

// Removes the marked model's file but keeps its record, so the row stays in the list and turns
// red.
void CDialogSelectGeoid::OnUninstall()
{
    const std::int32_t model = MarkedModel();
    if (!m_cfg || model <= 0)
        return;
    QString file;
    if (m_cfg->OpenDatabase() == 0) {
        m_cfg->GetGeoidFile(model, file);
        m_cfg->CloseDatabase();
    }
    if (!IsValidFileName(file))
        return;
    if (AskGeoid(this, QStringLiteral("Are you sure you want to uninstall this model? It can be reinstalled at any time, "
                                      "assuming you have an internet connection.")) != QMessageBox::Yes)
        return;
    const QString path = GetGeoidsFolder() + file;
    QString why;
    const bool removed = RemoveFile(path, &why);
    // The list is rebuilt whether or not the file went away, so it already shows the true state
    // behind a failure message.
    FillList();
    Reselect(model);
    if (!removed) {
        const QString text = QStringLiteral("The geoid model file [%1] could not be deleted: %2. The model stays installed.")
                                 .arg(path, why);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Geoid] ") + text);
        TellGeoid(this, text);
    }
}

// The commands do not act on item: Modify and Delete use m_selected, Download and Uninstall the
// marked row. The row therefore has to be marked before one of them is triggered, as
// contextMenuEvent does.
QMenu* CDialogSelectGeoid::BuildContextMenu(QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    auto* menu = new QMenu(this);
    QAction* modify = menu->addAction(QStringLiteral("&Modify..."), this, &CDialogSelectGeoid::OnModify);
    menu->setDefaultAction(modify);
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Add..."), this, [this]() { OnAdd(false); });
    menu->addAction(QStringLiteral("&Add Copy..."), this, [this]() { OnAdd(true); });
    if (m_list->selectedItems().size() == 1) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("&Delete from list..."), this, &CDialogSelectGeoid::OnDelete);
    }
    // Model 36 gets neither an install nor an uninstall command.
    if (item->data(0, Qt::UserRole).toInt() != 36) {
        menu->addSeparator();
        if (item->foreground(1).color() == QColor(207, 0, 0))
            menu->addAction(QStringLiteral("&Download and Install"), this, [this]() { OnDownload(); });
        else
            menu->addAction(QStringLiteral("&Uninstall..."), this, &CDialogSelectGeoid::OnUninstall);
    }
    return menu;
}

void CDialogSelectGeoid::contextMenuEvent(QContextMenuEvent* event)
{
    // itemAt expects viewport coordinates, while the event carries a position relative to the
    // dialog and a global one.
    const QPoint local = m_list->viewport()->mapFromGlobal(event->globalPos());
    QTreeWidgetItem* item = m_list->itemAt(local);
    if (!item)
        return;
    // This selects the row, and the selection handler sets m_selected, so the menu's commands meet
    // the clicked model.
    m_list->setCurrentItem(item);
    QMenu* menu = BuildContextMenu(item);
    // popup returns at once, so the menu cannot be deleted here; it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
