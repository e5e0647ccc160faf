#pragma once
// A small settings sheet for the page tests: a dialog with one tab per page that drives its
// pages as the preferences sheet does (first show, activation, leaving, OK; Cancel calls none).
#include <QDialog>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <set>
#include <vector>

#include "shell/preferences/PropertyPage.h"

class CPageHarness : public QDialog {
public:
    CPageHarness()
    {
        auto* layout = new QVBoxLayout(this);
        m_tabs = new QTabWidget;
        layout->addWidget(m_tabs);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        resize(560, 560);
    }

    // Pages in tab order; the first page added is shown at once.
    void Add(CPropertyPage* page)
    {
        m_pages.push_back(page);
        m_tabs->addTab(page, page->Caption());
        if (m_pages.size() == 1)
            Activate(0);
    }

    // Switches tabs as a click on a tab does: the page left may refuse (then nothing changes).
    bool Select(int index)
    {
        if (index == m_active)
            return true;
        if (m_active >= 0 && !m_pages[m_active]->OnKillActive())
            return false;
        Activate(index);
        return true;
    }

    void accept() override
    {
        if (m_active >= 0 && !m_pages[m_active]->OnKillActive())
            return;
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_shown.count(static_cast<int>(i)))
                m_pages[i]->OnOK();
        QDialog::accept();
    }

    QTabWidget* Tabs() const { return m_tabs; }

private:
    void Activate(int index)
    {
        m_active = index;
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
        if (m_shown.insert(index).second)
            m_pages[index]->OnInitDialog();
        m_pages[index]->OnSetActive();
    }

    QTabWidget* m_tabs;
    std::vector<CPropertyPage*> m_pages;
    std::set<int> m_shown;
    int m_active = -1;
};
