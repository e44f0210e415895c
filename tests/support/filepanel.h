#pragma once

// A file panel of the application, answered as a user answers it.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Chooses in a file panel: the folder as a click in its side bar would, then the names typed
// into its name field and Return, once the panel's completion list (which loads the folder in
// the background) has shown and been dismissed.
inline void chooseInPanel(QFileDialog *panel, const QString &folder, const QString &names)
{
    panel->setDirectory(folder);
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->clear();
    QTest::keyClicks(name, names);
    QTest::qWait(300);
    if (QWidget *popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Return);
    QTest::qWait(100);
}
