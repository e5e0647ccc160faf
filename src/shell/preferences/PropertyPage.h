#pragma once
// One page of a settings sheet (a tab). The sheet drives its pages as follows:
//   OnInitDialog  once, when the page is shown for the first time;
//   OnSetActive   each time the page becomes the active tab, the first time included;
//   OnKillActive  when the active tab is left, and on OK for the page active then; false keeps
//                 the page active (a value the page refuses);
//   OnOK          on OK, for every page shown at least once, in tab order, after the active
//                 page's OnKillActive.
// Cancel calls none of them. A page never shown neither loads nor stores.
#include <QString>
#include <QWidget>

class CPropertyPage : public QWidget {
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr)
        : QWidget(parent), m_caption(caption)
    {
    }

    const QString& Caption() const { return m_caption; }

    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}

private:
    QString m_caption;
};
