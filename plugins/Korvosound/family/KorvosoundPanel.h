#pragma once
// The control panels of the Korvosound sounders: small top-level windows titled "Korvosound
// Control" that show the settings the worker read from the sounder (the shared control
// parameters) and write the user's choices back, raising "Apply" for the worker to send them.
// The single panel serves both single-frequency modes, the dual panel dual operation, and the
// 400-series panel the smaller command set of that series.
//
// The worker never calls into a panel: it posts a refresh event (CPanelLink), which the panel
// handles on the user-interface thread by showing the values again and enabling its controls.
// Closing a panel only minimises it; it lives as long as the plug-in runs.
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QString>
#include <mutex>

namespace bvkorvo {
class CControlParameters;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CKorvosoundPanel : public QDialog {
    Q_OBJECT
public:
    enum Kind { Single, Dual, Series400 };

    CKorvosoundPanel(Kind kind, bvkorvo::CControlParameters* parameters, QWidget* parent = nullptr);
    ~CKorvosoundPanel() override;

    // The event a worker posts to ask for a refresh.
    static QEvent::Type RefreshEventType();

    void FillLists();
    void FillRangeLists();
    void RefreshFromParameters();
    void EnableControls(bool on);
    void OnApply();
    // Selects the first item whose value equals the value; leaves the selection otherwise.
    static void SelectItemByValue(QComboBox* list, double value);

    // The list that edits a key (null when the panel has none).
    QComboBox* List(const QString& key) const;
    QLineEdit* soundEdit = nullptr;
    QPushButton* applyButton = nullptr;
    QLabel* frequencyLoText = nullptr;   // dual panel
    QLabel* frequencyHiText = nullptr;
    QString soundText = QStringLiteral("1500.0");

    Kind PanelKind() const { return m_kind; }
    QString ProfileSection() const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct ListControl {
        QString key;
        QComboBox* list = nullptr;
    };
    QComboBox* AddList(const QString& key, int id, const QList<QPair<QString, double>>& items);
    void SavePlacement();

    Kind m_kind;
    bvkorvo::CControlParameters* m_parameters;
    QList<ListControl> m_lists;         // in the order Apply stores them
    bool m_placementRestored = false;
};

class CDialogControlSingle : public CKorvosoundPanel {
    Q_OBJECT
public:
    explicit CDialogControlSingle(bvkorvo::CControlParameters* parameters, QWidget* parent = nullptr)
        : CKorvosoundPanel(Single, parameters, parent)
    {
    }
};

class CDialogControlDual : public CKorvosoundPanel {
    Q_OBJECT
public:
    explicit CDialogControlDual(bvkorvo::CControlParameters* parameters, QWidget* parent = nullptr)
        : CKorvosoundPanel(Dual, parameters, parent)
    {
    }
};

class CDialogControl : public CKorvosoundPanel {
    Q_OBJECT
public:
    explicit CDialogControl(bvkorvo::CControlParameters* parameters, QWidget* parent = nullptr)
        : CKorvosoundPanel(Series400, parameters, parent)
    {
    }
};

// The plug-in's hold on its panel, shared by the user-interface thread (which creates and
// destroys the panel) and the worker (which asks for refreshes). A refresh is posted under the
// lock, and the panel is deleted only after it was taken out under the same lock, so a post
// never reaches a deleted panel and nobody waits for the other thread.
class CPanelLink {
public:
    void Attach(CKorvosoundPanel* panel);
    // Takes the panel out; the caller deletes it (its queued refreshes go with it).
    CKorvosoundPanel* Detach();
    bool Exists() const;
    // Posts a refresh to the panel when there is one; returns at once.
    void PostRefresh();

private:
    mutable std::mutex m_lock;
    CKorvosoundPanel* m_panel = nullptr;
};
