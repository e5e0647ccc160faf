#pragma once
// Drives the Customize dialog of a main window as a user does: a new tool bar of their own,
// named and filled (for the suites of windows that carry user tool bars).
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "foundation/ui/DialogCustomize.h"
#include "support/GuiSupport.h"

namespace bvtest {

// open() opens Customize; there the user types name, presses New and adds the commands of keys
// in the order the command list shows them, then OK. offered gets the texts of every command
// the list shows.
inline void MakeUserToolBar(const std::function<void()>& open, const QString& name, const QStringList& keys,
                            QStringList* offered)
{
    RunDialog([&open] { open(); return 0; },
              [&](QDialog* window) {
                  auto* dialog = dynamic_cast<CDialogCustomize*>(window);
                  ASSERT_NE(dialog, nullptr);
                  dialog->NameEdit()->setText(name);
                  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("new")), Qt::LeftButton);
                  QListWidget* commands = dialog->CommandList();
                  for (int i = 0; i < commands->count(); ++i) {
                      if (offered)
                          *offered << commands->item(i)->text();
                      if (!keys.contains(commands->item(i)->data(Qt::UserRole).toString()))
                          continue;
                      commands->setCurrentRow(i);
                      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("add")), Qt::LeftButton);
                  }
                  dialog->accept();
              });
}

} // namespace bvtest
