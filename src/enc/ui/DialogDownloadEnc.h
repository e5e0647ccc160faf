#pragma once
// "Electronic Navigational Chart Downloader": the cells of the product catalogues in the
// configuration folder, filtered by a search text; the ticked cells are downloaded on a worker
// thread while the progress window shows its lines, then opened as chart layers from the project's
// Maps/ENC_ROOT folder.
#include <QDialog>
#include <QString>

#include "enc/EncProductCatalog.h"
#include "enc/ThreadDownloadEncs.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CDialogDownloadEnc : public QDialog {
public:
    // Reads the catalogues and starts the worker.
    explicit CDialogDownloadEnc(QWidget* parent = nullptr);
    ~CDialogDownloadEnc() override;

    // The catalogue files read from the configuration folder, in this order.
    static const char* const kCatalogueFiles[2];

    QLineEdit* SearchEdit() const { return m_search; }
    QTreeWidget* List() const { return m_list; }
    QLabel* StatusLabel() const { return m_status; }
    QPushButton* DownloadButton() const { return m_download; }
    QPushButton* CloseButton() const { return m_close; }
    CEncProductCatalog& Catalogue() { return m_catalogue; }

    void FillList();
    void OnSearchChange();
    void OnDownloadCells();

private:
    void LoadCatalogues();

    CEncProductCatalog m_catalogue;
    CThreadDownloadEncs m_thread;
    QLineEdit* m_search;
    QTreeWidget* m_list;
    QLabel* m_status;
    QPushButton* m_download;
    QPushButton* m_close;
};
