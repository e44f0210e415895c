#pragma once
// How the tests of real fonts import and look at them in the running application: File >
// Import Fonts with its report, the information window by a double click, what the library
// database holds.
#include "filepanel.h"
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "platform/paths.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ImportPaths {

using RunningApp::waitUntil;

inline QString copyInto(const QString &folder, const char *name)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + QFileInfo(QLatin1String(name)).fileName();
    EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), target)) << name;
    return target;
}

inline void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

inline void waitForEngine()
{
    EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }, 120000));
    QTest::qWait(50);
}

// File > Import Fonts with the report asked for; `choose` picks what to import in the open
// panel and accepts it. A panel that stays open fails the test and is closed.
inline void importThroughPanel(MainWindowFrame *frame,
                               const std::function<void(QFileDialog *)> &choose)
{
    // First, since it turns the event loop: the panel is answered once it is open.
    activate(frame);
    bool answered = false;
    QTimer::singleShot(0, frame, [&] {
        QFileDialog *panel = nullptr;
        const auto closeOnFailure = qScopeGuard([&] {
            if (panel && panel->isVisible())
                panel->reject();
        });
        ASSERT_TRUE(waitUntil([&] {
            return (panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        }));
        for (QCheckBox *box : panel->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("Show the import report") && !box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton);
        choose(panel);
        answered = true;
        EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }, 10000))
            << "the import panel stayed open in " << panel->directory().path().toStdString();
    });
    QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+O")));
    ASSERT_TRUE(answered);
    waitForEngine();
}

// The files of the folder typed into the panel by name.
inline void importWithReport(MainWindowFrame *frame, const QString &folder, const QString &names)
{
    importThroughPanel(frame, [&](QFileDialog *panel) { chooseInPanel(panel, folder, names); });
}

// The entries of the folder (files or folders) chosen by clicks in the panel's list, as they
// show there, and imported with its button.
inline void importChosenInPanel(MainWindowFrame *frame, const QString &folder,
                                const QStringList &entries)
{
    importThroughPanel(frame, [&](QFileDialog *panel) {
        panel->setDirectory(folder);
        auto *list = panel->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        ASSERT_TRUE(list);
        bool first = true;
        for (const QString &entry : entries) {
            QModelIndex found;
            // The panel lists the folder as it reads it.
            ASSERT_TRUE(waitUntil([&] {
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row)
                    if (list->model()->index(row, 0, root).data().toString() == entry)
                        found = list->model()->index(row, 0, root);
                return found.isValid();
            })) << entry.toStdString() << " is not listed in " << folder.toStdString();
            list->scrollTo(found);
            QTest::mouseClick(list->viewport(), Qt::LeftButton,
                              first ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              list->visualRect(found).center());
            first = false;
        }
        auto *buttons = panel->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Open));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
}

inline QWidget *visibleWindowOfClass(const char *className)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits(className))
            return window;
    return nullptr;
}

// The text of the import report once it shows; the sheet is closed.
inline QString importReport()
{
    QWidget *sheet = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (sheet = visibleWindowOfClass("ImportReportSheet")); }));
    if (!sheet)
        return QString();
    auto *text = sheet->findChild<QTextBrowser *>();
    EXPECT_TRUE(text);
    const QString report = text ? text->toPlainText() : QString();
    sheet->close();
    return report;
}

// Opens the information window of the list's row showing `title` by a double click.
inline QWidget *openInformation(MainWindowFrame *frame, const QString &title)
{
    QAbstractItemView *view = frame->fontView();
    QModelIndex row;
    waitUntil([&] { return (row = rowShowing(view, title)).isValid(); });
    EXPECT_TRUE(row.isValid()) << title.toStdString();
    if (!row.isValid())
        return nullptr;
    view->scrollTo(row);
    const QPoint at = view->visualRect(row).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QWidget *info = nullptr;
    waitUntil([&] { return (info = visibleWindowOfClass("InfoWindow")) != nullptr; });
    return info;
}

// The texts of the labels of a window.
inline QStringList labelTexts(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// What the library database answers, asked by the sqlite3 program.
inline QString sqlite(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {DBController::sharedController().databasePath(), sql});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Remembers the alerts the application shows and answers them with the default button.
struct RecordingPrompt : Prompt
{
    QStringList messages;
    RecordingPrompt() { Prompt::setCurrent(this); }
    ~RecordingPrompt() override { Prompt::setCurrent(nullptr); }
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        messages.append(title + QLatin1Char('\n') + message);
        return 0;
    }
};

// What other programs see of the fonts the application activated: PostScript name to the
// file fontconfig lists in the activation folders.
inline QMap<QString, QString> activatedForOtherPrograms()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("--format"),
                                              QStringLiteral("%{postscriptname}\\t%{file}\\n")});
    EXPECT_TRUE(process.waitForFinished(120000));
    const QString ours = Paths::dataHome() + QStringLiteral("/fonts/Typarium/");
    QMap<QString, QString> faces;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 2 && fields[1].startsWith(ours))
            faces.insert(fields[0], fields[1]);
    }
    return faces;
}

// Every row of the list selected, then the key of Font > Activate or Deactivate.
inline void switchAllShown(MainWindowFrame *frame, bool on)
{
    QAbstractItemView *view = frame->fontView();
    ASSERT_GT(view->model()->rowCount(), 0);
    activate(frame);
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 0)).center());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return,
                    on ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    waitForEngine();
}

// The language ids stored for each face of a file, once the analysis after the import has
// stored them.
inline QList<QSet<int>> storedLanguages(const QString &path)
{
    QStringList rows;
    EXPECT_TRUE(waitUntil([&] {
        rows = sqlite(QStringLiteral("SELECT hasLanguageSupportInfo || '|' || supportedLanguages "
                                     "FROM containers JOIN fonts USING (containerID) WHERE "
                                     "path = '%1';")
                          .arg(QString(path).replace(QLatin1Char('\''), QStringLiteral("''"))))
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [](const QString &row) {
            return row.startsWith(QLatin1String("3|"));
        });
    }, 120000)) << path.toStdString() << ": " << rows.join(u' ').toStdString();
    QList<QSet<int>> faces;
    for (const QString &row : std::as_const(rows)) {
        QSet<int> ids;
        for (const QString &id : row.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            ids.insert(id.toInt());
        faces << ids;
    }
    return faces;
}

} // namespace ImportPaths
