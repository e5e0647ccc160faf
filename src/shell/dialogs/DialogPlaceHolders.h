#pragma once
// "Select Placeholder": the placeholders a footer or annotation line may hold; the result is the
// chosen placeholder's text.
#include <QDialog>

class QTreeWidget;

class CDialogPlaceHolders : public QDialog {
public:
    explicit CDialogPlaceHolders(QWidget* parent = nullptr);

    const QString& Result() const { return m_result; }
    QTreeWidget* List() const { return m_list; }
    void accept() override;

private:
    QTreeWidget* m_list = nullptr;
    QString m_result;
};
