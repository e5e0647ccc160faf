#pragma once
// What the sounder configuration dialog tests share: the staged plug-in to load, and reading and
// driving a dialog as a user would.

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace sounderdialog {

// The staged library of a plug-in deliverable.
inline QString StagedPlugin(const QString& deliverable)
{
    return QStringLiteral(BV_STAGE_DIR "/Plugins/") + deliverable + QStringLiteral(".so");
}

// Titles of the visible group boxes, top to bottom.
inline QStringList GroupTitles(QDialog* dialog)
{
    QList<QGroupBox*> boxes;
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
        if (box->isVisible())
            boxes << box;
    std::sort(boxes.begin(), boxes.end(), [](QGroupBox* a, QGroupBox* b) { return a->y() < b->y(); });
    QStringList titles;
    for (QGroupBox* box : boxes)
        titles << box->title();
    return titles;
}

// Whether a visible label shows exactly text.
inline bool LabelShown(QDialog* dialog, const QString& text)
{
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// Replaces the text of an edit by typing.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Moves a list to an item with the arrow keys.
inline void PickItem(QComboBox* list, int index)
{
    ASSERT_NE(list, nullptr);
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

} // namespace sounderdialog
