#pragma once
// The configuration dialog of the echosounders that send datagrams to ports of their own: no
// connection rows, the sounder's groups of port edits, channel lists, text edits, check boxes, the
// sentence button and the latency edit, described by the plug-in as data, then an information
// note and OK / Cancel. Numbers are stored in decimal ("%ld"); the sentence mask in hexadecimal
// ("%02X"). Nothing typed is validated: text that is not a number stores 0.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <span>

#include "framework/ui/DialogConfig.h"
#include "framework/ui/DialogNmeaSentences.h"

class CEthernetSounderDialog : public CDialogConfig {
    Q_OBJECT
public:
    struct Control {
        enum Kind { Number, Text, List, Check, Sentences, Latency };
        Kind kind = Number;
        QString label;                     // label (check box text)
        QString key;                       // parameter key
        QString note;                      // shown right of the control, e.g. "(default: 20000)"
        QList<QPair<QString, int>> items;  // list items and their data
        long defaultValue = 0;             // when the key is absent
    };
    struct Group {
        QString title;
        QList<Control> controls;
    };

    CEthernetSounderDialog(QWidget* parent, const QString& caption, const QList<Group>& groups,
                           const QString& note, std::span<const NmeaSentenceRow> sentences = {});

    static Control Number(const QString& label, const QString& key, long defaultValue, const QString& note = {});
    static Control Text(const QString& label, const QString& key);
    static Control List(const QString& label, const QString& key, const QList<QPair<QString, int>>& items,
                        long defaultValue, const QString& note = {});
    static Control Check(const QString& text, const QString& key);
    static Control Sentences(const QString& key);
    static Control Latency();

    // The sentence dialog over the stored mask (all sentences when none is stored); unless it is
    // cancelled the new mask is stored. The dialog is handed to inspect before it runs (tests).
    void OnSelectSentences();
    std::function<void(CDialogNmeaSentences&)> inspectSentences;

protected:
    bool OnInitDialog() override;
    void InitControls() override;
    void LoadSettings() override;
    void SaveSettings() override;

private:
    long StoredValue(const Control& control) const;

    QList<Group> m_groups;
    QString m_note;
    std::span<const NmeaSentenceRow> m_sentences;
    QString m_sentenceKey;
    QList<QWidget*> m_controls;   // one per Control, in order (the button for Sentences)
};

// ConfigurePlugin(): the configuration dialog with its caption, groups, note and sentence table.
#define BV_ETHERNET_SOUNDER_EXPORT_CONFIGURE(caption, groups, note, sentences)                   \
    extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()                      \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        if (!app)                                                                                \
            return -1;                                                                           \
        CEthernetSounderDialog dialog(nullptr, caption, groups, note, sentences);                \
        return RunConfigDialog(*app, dialog);                                                    \
    }
