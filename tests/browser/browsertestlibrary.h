#pragma once

#include "qstringprint.h"
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "library/fontcontainer.h"
#include "library/dbcontroller.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

// Real fonts imported into the private library: DejaVu Sans and Liberation Sans and Serif
// (four faces each, one file per face), a collection, a suitcase, and one face as OpenType and as Type 1.
struct BrowserTestLibrary
{
    FontContainerList containers;
    SpecialSet::Ptr fonts = SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1);

    BrowserTestLibrary()
    {
        registerApplicationDefaults();
        createdSharedLibrary();
        const QString corpus = QString::fromStdString(TestPaths::fontCorpus());
        QStringList files;
        for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                 "DejaVuSans-BoldOblique.ttf"})
            files.append(corpus + "/truetype/dejavu/" + name);
        for (const char *style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
            files.append(corpus + "/truetype/liberation2/LiberationSans-" + style + ".ttf");
            files.append(corpus + "/truetype/liberation2/LiberationSerif-" + style + ".ttf");
        }
        for (const char *name : {"TypariumPair.ttc", "TypariumTest.dfont", "TypariumSans-Bold.otf",
                                 "TypariumSans-Bold.pfb"})
            files.append(QString::fromStdString(TestPaths::fixture(name)));
        for (const QString &file : files) {
            const FontContainerPtr container = importFile(file);
            EXPECT_TRUE(container) << file.toStdString();
            if (container)
                containers.append(container);
        }
        setGrouping(false, false);
    }

    static void setGrouping(bool familyView, bool openTypeView)
    {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(familyView, QStringLiteral("familyView"));
        defaults.setBool(openTypeView, QStringLiteral("openTypeView"));
    }

    FontContainerPtr containerNamed(const QString &title) const
    {
        for (const FontContainerPtr &container : containers)
            if (container->title() == title)
                return container;
        ADD_FAILURE() << "no container " << title.toStdString();
        return nullptr;
    }

    // The last file of several faces (a collection or a suitcase).
    FontContainerPtr collection() const
    {
        FontContainerPtr found;
        for (const FontContainerPtr &container : containers)
            if (container->count() > 1)
                found = container;
        if (!found)
            ADD_FAILURE() << "no file of several faces";
        return found;
    }

    FontPtr faceNamed(const QString &fullName) const
    {
        for (const FontContainerPtr &container : containers)
            for (const FontPtr &face : container->fonts())
                if (face->fullName() == fullName)
                    return face;
        ADD_FAILURE() << "no face " << fullName.toStdString();
        return nullptr;
    }
};

// Until the engine's import or removal threads have ended, with their main-thread work.
inline void waitForEngine()
{
    while (FontController::sharedController().isWorking())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// The titles of the top-level rows, in order.
inline QStringList rowTitles(const LibraryController &list)
{
    QStringList titles;
    for (const FontBaseContainerPtr &row : list.rows())
        titles.append(row->title());
    return titles;
}

inline QStringList faceNames(const FontList &faces)
{
    QStringList names;
    for (const FontPtr &face : faces)
        names.append(face->fullName());
    return names;
}

// How many membership rows the library database holds for the set.
inline QStringList storedMemberCount(const FontSet &set)
{
    return sqliteLines(DBController::sharedController().databasePath(),
                       QStringLiteral("SELECT COUNT(*) FROM setContainers WHERE serialID = %1;").arg(set.serialID()));
}

// The columns of a table, each as the expression of `replaced` or as the copy's own column.
inline QString selectedColumns(const QString &table, const QHash<QString, QString> &replaced)
{
    SqlRows columns;
    DBController::sharedController().queryRows(
        QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(table), &columns);
    QStringList selected;
    for (const QStringList &column : std::as_const(columns))
        selected.append(replaced.value(column.value(0), QStringLiteral("copy.") + column.value(0)));
    return selected.join(u',');
}

// Adds `count` copies of the imported rows under new ids, paths and PostScript names. The
// family names of the copied files and faces are the expressions given (of `copy`, the row
// copied, and `copies.k`, the copy's number); empty: the copied row's own. `faceColumns`
// gives expressions for further columns of the copied faces.
inline bool addCopies(int count, const QString &fileFamily, const QString &faceFamily,
                      const QHash<QString, QString> &faceColumns = {})
{
    DBController &db = DBController::sharedController();
    QHash<QString, QString> files{{"containerID", "copy.containerID + 100 * copies.k"},
                                  {"path", "copy.path || '.' || copies.k"}};
    QHash<QString, QString> faces = faceColumns;
    faces.insert("containerID", "copy.containerID + 100 * copies.k");
    faces.insert("psName", "copy.psName || '-' || copies.k");
    if (!fileFamily.isEmpty())
        files.insert("familyName", fileFamily);
    if (!faceFamily.isEmpty())
        faces.insert("familyName", faceFamily);
    return db.executeSqlQuery(QStringLiteral("CREATE TEMP TABLE copies(k INTEGER PRIMARY KEY);"))
           && db.executeSqlQuery(QStringLiteral("WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 "
                                                "FROM s WHERE k < %1) INSERT INTO copies SELECT k FROM s;")
                                     .arg(count))
           && db.executeSqlQuery(QStringLiteral("INSERT INTO containers SELECT %1 FROM containers AS copy, copies;")
                                     .arg(selectedColumns(QStringLiteral("containers"), files)))
           && db.executeSqlQuery(QStringLiteral("INSERT INTO fonts SELECT %1 FROM fonts AS copy, copies;")
                                     .arg(selectedColumns(QStringLiteral("fonts"), faces)))
           && db.executeSqlQuery(QStringLiteral("DROP TABLE copies;"));
}

// What the menus ask of the selected files, from one walk of every selected file.
inline LibraryController::SelectedFilesState filesOfOneWalk(const LibraryController &list, int revealable)
{
    LibraryController::SelectedFilesState state;
    list.forEachSelectedContainer([&](const FontContainer &file) {
        state.any = true;
        if (file.isActive())
            state.canDeactivate = state.canDeactivate || !file.isInSystemFolder();
        else
            state.canActivate = true;
        if (!file.isOnServer()) {
            state.someNotOnServer = true;
            if (state.revealable.size() < revealable && !file.isNimbrel())
                state.revealable.append(file.path());
        }
        return true;
    });
    return state;
}

inline void expectSameFilesState(const LibraryController::SelectedFilesState &told,
                                 const LibraryController::SelectedFilesState &walked)
{
    EXPECT_EQ(told.any, walked.any);
    EXPECT_EQ(told.canDeactivate, walked.canDeactivate);
    EXPECT_EQ(told.canActivate, walked.canActivate);
    EXPECT_EQ(told.someNotOnServer, walked.someNotOnServer);
    EXPECT_EQ(told.revealable, walked.revealable);
}
