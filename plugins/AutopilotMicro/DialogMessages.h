#pragma once
// The check list of the MAVLink messages whose contents the autopilot plug-in decodes. The
// selection is the value of the device parameter "Messages": decimal ids separated by ",".
#include <QDialog>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class QTreeWidget;

class CDialogMessages : public QDialog {
public:
    explicit CDialogMessages(QWidget* parent = nullptr);

    // The selectable messages in list order: id and the name shown.
    static const std::vector<std::pair<std::uint16_t, QString>>& Messages();

    // The selection while the dialog runs; OK rebuilds it from the checked rows.
    QString selection;

    int exec() override;
    void accept() override;

    QTreeWidget* list = nullptr;

private:
    void Fill();
    void CheckAll(bool checked);
};
