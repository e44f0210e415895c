#pragma once

// Helpers of the printing tests.

#include "print/printconfiguration.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

// Drawing glyphs needs platform fonts: the current test runs itself again in a GUI
// application. True in the outer run, which then only reports.
inline bool rerunInGuiApplication()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TYPARIUM_TEST_GUI"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    self.setProcessEnvironment(env);
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                           QString::fromLatin1(info->name()))});
    EXPECT_TRUE(self.waitForFinished(300000));
    EXPECT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().toStdString();
    return true;
}

// A program's standard output.
inline QString outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Rows of default components of the types.
inline PrintConfig::Configuration rowsOfTypes(std::initializer_list<std::initializer_list<int>> types)
{
    PrintConfig::Configuration configuration;
    for (const auto &row : types) {
        PrintConfig::Row r;
        for (int type : row)
            r.append(QVariant(PrintConfig::defaultComponent(type)));
        configuration.append(QVariant(r));
    }
    return configuration;
}
