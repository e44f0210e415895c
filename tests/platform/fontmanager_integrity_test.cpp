// What the font manager reports as registered or disabled is what every other program lists.
#include "platform/activationfolder.h"
#include "platform/fontfaces.h"
#include "platform/fontmanager.h"

#include "fontmanagertests.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace fontmanager_integrity_test {

using namespace fmtest;

namespace {

// Asks fontconfig itself instead of the manager, so a test compares what the manager claims with
// what other programs get. Sorting makes the comparison independent of the listing order; a face
// listed through two links would still show twice and fail an exact comparison.
QStringList psNamesListed(const QString &family)
{
    QStringList names = fcList(family, QStringLiteral("%{postscriptname}\n"));
    names.sort();
    return names;
}

// A missing file and one that cannot be opened both give empty text, so a check that something is
// absent needs a check beside it that something else is present.
QByteArray configText(const FontManager &manager)
{
    QFile file(manager.configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kRegular = QStringLiteral("TypariumPair-Regular");
const QString kItalic = QStringLiteral("TypariumPair-Italic");

} // namespace

// The file is moved on disk first and the manager is told afterwards; registration, scope and the
// one disabled face must then answer under the new path and no longer under the old one.
TEST(FontManagerIntegrity, AMovedFileTakesItsRegistrationScopeAndDisabledFacesAlong)
{
    FontManager manager;
    const QString ttc = copyToHome("TypariumPair.ttc");
    ASSERT_TRUE(manager.registerFontsForFiles({ttc}, FontManagerScope::SessionUntilQuit));
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, kItalic}}, false));
    // Looked up in the session folder, although the scope is SessionUntilQuit, and before the
    // move, so that the later check is made on the link the old path had.
    const QString oldLink = ActivationFolder(manager.sessionFolder()).linkPathForFile(ttc);

    const QString moved = home() + QStringLiteral("/Fonts/Managed/Pair.ttc");
    // QFile::rename creates no folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(moved).absolutePath());
    ASSERT_TRUE(QFile::rename(ttc, moved));
    ASSERT_TRUE(manager.changeRegisteredPath(ttc, moved));
    EXPECT_FALSE(QFileInfo::exists(oldLink));
    EXPECT_EQ(manager.scopeForFile(ttc), FontManagerScope::None);
    EXPECT_EQ(manager.scopeForFile(moved), FontManagerScope::SessionUntilQuit);
    // A disabled face is addressed by file path and PostScript name together, so the entry has to
    // be carried to the new path or the italic would count as enabled again.
    EXPECT_FALSE(manager.isFontEnabled({moved, kItalic}));
    EXPECT_EQ(psNamesListed(QStringLiteral("Typarium Pair")), QStringList{kRegular});

    // Deactivating under the new path really takes the font away.
    ASSERT_TRUE(manager.unregisterFontsForFiles({moved}, FontManagerScope::Session));
    // The file was registered with SessionUntilQuit and is taken out with Session, which has to be
    // accepted for it.
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Pair")).isEmpty());

    // A file we never registered is refused, and nothing is linked for it.
    EXPECT_FALSE(manager.changeRegisteredPath(moved, ttc));
    // The moved path was unregistered just above, so there is no registration to carry back, and
    // the old path must not gain one.
    EXPECT_EQ(manager.scopeForFile(ttc), FontManagerScope::None);
}

// Registering an already registered file with another scope moves it. The files start as
// Persistent, so the loop goes to Session and back again, covering both directions.
TEST(FontManagerIntegrity, MovingBetweenScopesKeepsDisabledFacesAndDisabledFiles)
{
    FontManager manager;
    const QString ttc = copyToHome("TypariumPair.ttc");
    const QString ttf = copyToHome("TypariumTest-Regular.ttf");
    ASSERT_TRUE(manager.registerFontsForFiles({ttc, ttf}, FontManagerScope::Persistent));
    // Two different cases: one face of a two-face collection, which leaves its file in use, and
    // the sole face of a file, which amounts to switching the whole file off.
    ASSERT_TRUE(manager.enableFontDescriptors(
        {{ttc, kItalic}, {ttf, QStringLiteral("TypariumTest-Regular")}}, false));
    for (const FontManagerScope scope : {FontManagerScope::Session, FontManagerScope::Persistent}) {
        ASSERT_TRUE(manager.registerFontsForFiles({ttc, ttf}, scope));
        EXPECT_EQ(manager.scopeForFile(ttc), scope);
        EXPECT_EQ(manager.scopeForFile(ttf), scope);
        EXPECT_EQ(psNamesListed(QStringLiteral("Typarium Pair")), QStringList{kRegular});
        EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
        // A second manager, made after each move, must report the same faces as disabled.
        FontManager again;
        EXPECT_FALSE(again.isFontEnabled({ttc, kItalic}));
        EXPECT_FALSE(again.isFontEnabled({ttf, QStringLiteral("TypariumTest-Regular")}));
    }
}

// Three ways of switching off are told apart: a whole file of ours loses its link, a single face
// of a collection gets a pattern in the config file, and a file we did not link gets a glob there.
TEST(FontManagerIntegrity, DisablesOurWholeFilesByUnlinkingAndRejectsOnlyWhatCannotBeUnlinked)
{
    FontManager manager;
    const QString ttf = copyToHome("TypariumTest-Regular.ttf");
    const QString ttc = copyToHome("TypariumPair.ttc");
    // A font fontconfig reads from a folder of its own, as it does the system's.
    const QString foreign = dataHome() + QStringLiteral("/fonts/Bold.otf");
    ASSERT_TRUE(QFile::copy(fixture("TypariumSans-Bold.otf"), foreign));
    // The font was copied in without the manager, so the cache of its folder is refreshed by hand
    // before anything relies on fontconfig knowing it.
    runTool(QStringLiteral("fc-cache"), {QFileInfo(foreign).absolutePath()});
    ASSERT_TRUE(manager.registerFontsForFiles({ttf, ttc}, FontManagerScope::Persistent));
    const QString link = ActivationFolder(manager.persistentFolder()).linkPathForFile(ttf);

    ASSERT_TRUE(manager.enableFontDescriptors({{ttf, QStringLiteral("TypariumTest-Regular")},
                                               {ttc, kItalic},
                                               {foreign, QStringLiteral("TypariumSans-Bold")}},
                                              false));
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
    EXPECT_EQ(psNamesListed(QStringLiteral("Typarium Pair")), QStringList{kRegular});
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Sans")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(link));
    // The link is gone but the registration is not: a missing link alone does not mean that a file
    // is unregistered.
    EXPECT_EQ(manager.scopeForFile(ttf), FontManagerScope::Persistent);
    // One glob for the file that is not ours, one pattern for the face, nothing for our file.
    const QByteArray text = configText(manager);
    EXPECT_EQ(text.count("<glob>"), 1);
    EXPECT_TRUE(text.contains("<glob>" + QFile::encodeName(foreign) + "</glob>"));
    EXPECT_EQ(text.count("<pattern>"), 1);
    EXPECT_FALSE(text.contains(QFile::encodeName(QFileInfo(link).fileName())));
    {
        // Neither a link nor the config file speaks for the disabled file of ours, yet a new
        // manager must still know it as registered and disabled.
        FontManager next;
        EXPECT_FALSE(next.isFontEnabled({ttf, QStringLiteral("TypariumTest-Regular")}));
        EXPECT_FALSE(next.isFontEnabled({foreign, QStringLiteral("TypariumSans-Bold")}));
        EXPECT_EQ(next.scopeForFile(ttf), FontManagerScope::Persistent);
    }

    // A face of a collection switched off as a whole comes back alone.
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, QString()}}, false));
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Pair")).isEmpty());
    // An empty PostScript name stood for the whole file. Enabling one face must turn that into a
    // reject of the others: with both faces off, enabling the italic lists the italic alone, and
    // the regular stays off.
    ASSERT_TRUE(manager.enableFontDescriptors({{ttc, kItalic}}, true));
    EXPECT_EQ(psNamesListed(QStringLiteral("Typarium Pair")), QStringList{kItalic});

    ASSERT_TRUE(manager.enableFontDescriptors({{ttf, QStringLiteral("TypariumTest-Regular")},
                                               {ttc, QString()},
                                               {foreign, QStringLiteral("TypariumSans-Bold")}},
                                              true));
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair")).size(), 2);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Sans")).size(), 1);
    // Once nothing is rejected any more, the config file is removed and not left behind empty.
    EXPECT_FALSE(QFileInfo::exists(manager.configFilePath()));
    // Unregistering a disabled file leaves nothing behind.
    ASSERT_TRUE(manager.enableFontDescriptors({{ttf, QString()}}, false));
    ASSERT_TRUE(manager.unregisterFontsForFiles({ttf}, FontManagerScope::Persistent));
    EXPECT_EQ(manager.scopeForFile(ttf), FontManagerScope::None);
}

// One call registers three files of which one is refused. The result is false, yet the other two
// stay registered, so callers have to read the error list to learn which file failed.
TEST(FontManagerIntegrity, AFileOtherProgramsDoNotListFailsWithAReasonAndLeavesNoLink)
{
    // The system's configuration refuses a family, as it refuses bitmap-only faces.
    QFile reject(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))
                 + QStringLiteral("/fontconfig/conf.d/60-refuse.conf"));
    // Written before the manager exists and before anything is registered, so the refusal already
    // holds when the new links are checked. Fontconfig reads files in conf.d only if their name
    // starts with a digit and ends in .conf.
    ASSERT_TRUE(reject.open(QIODevice::WriteOnly));
    reject.write("<?xml version=\"1.0\"?>\n<fontconfig><selectfont><rejectfont><pattern>"
                 "<patelt name=\"family\"><string>Typarium Restricted</string></patelt>"
                 "</pattern></rejectfont></selectfont></fontconfig>\n");
    reject.close();
    // A suitcase whose fonts are in its AppleDouble companion.
    const QString suitcaseDir = home() + QStringLiteral("/Fonts/Mac");
    QDir().mkpath(suitcaseDir);
    const QString suitcase = suitcaseDir + QStringLiteral("/TypariumTest Suitcase");
    ASSERT_TRUE(QFile::copy(fixture("appledouble/TypariumTest Suitcase"), suitcase));
    // The companion is found by its name, the font's own with "._" in front, in the same folder,
    // so both have to be copied side by side.
    ASSERT_TRUE(QFile::copy(fixture("appledouble/._TypariumTest Suitcase"),
                            suitcaseDir + QStringLiteral("/._TypariumTest Suitcase")));
    const QString refused = copyToHome("TypariumRestricted-Regular.ttf");
    const QString good = copyToHome("TypariumSans-Bold.otf");

    FontManager manager;
    QList<FontManagerError> errors;
    EXPECT_FALSE(manager.registerFontsForFiles({suitcase, refused, good},
                                               FontManagerScope::Persistent, &errors));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].path, refused);
    EXPECT_TRUE(errors[0].reason.contains(QLatin1String("fontconfig")));
    EXPECT_EQ(manager.scopeForFile(refused), FontManagerScope::None);
    EXPECT_FALSE(QFileInfo::exists(ActivationFolder(manager.persistentFolder()).linkPathForFile(refused)));
    EXPECT_EQ(manager.scopeForFile(suitcase), FontManagerScope::Persistent);
    // The suitcase's font is listed, which shows that its companion was made available along with
    // it.
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Sans")).size(), 1);
    // The companion goes with its font.
    ASSERT_TRUE(manager.unregisterFontsForFiles({suitcase}, FontManagerScope::Persistent));
    EXPECT_EQ(fontFilesIn(manager.persistentFolder(), QStringLiteral("._*")), 0);
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Test")).isEmpty());
}

// The first callback delivers the bytes of one face, the second names the faces in the file. The
// file itself holds plain text, so whatever fontconfig lists can only come from the callbacks.
TEST(FontManagerIntegrity, ConvertsAFileFaceByFaceIntoOneCollection)
{
    FontManager manager;
    const QString file = writeStandIn(QStringLiteral("Family.suit"),
                                      "stands for a file only the converter reads");
    ASSERT_FALSE(file.isEmpty());
    QStringList asked;
    manager.setFontFileConverter(
        [&asked](const QString &, const QString &psName) {
            // Records each request, so the check below proves that every named face is asked for
            // exactly once and in the order given.
            asked << psName;
            QFile face(fixture(psName == QLatin1String("TypariumSans-Bold") ? "TypariumSans-Bold.otf"
                                                                            : "TypariumTest-Regular.ttf"));
            return face.open(QIODevice::ReadOnly) ? face.readAll() : QByteArray();
        },
        [](const QString &) {
            return QStringList{QStringLiteral("TypariumTest-Regular"), QStringLiteral("TypariumSans-Bold")};
        });
    ASSERT_TRUE(manager.registerFontsForFiles({file}, FontManagerScope::Session));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("TypariumTest-Regular"), QStringLiteral("TypariumSans-Bold")}));
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    EXPECT_EQ(fcList(QStringLiteral("Typarium Sans")).size(), 1);
    // Faces of a converted file are switched by the original file's path and the PostScript name,
    // like those of an ordinary collection; the other face stays listed.
    ASSERT_TRUE(manager.enableFontDescriptors({{file, QStringLiteral("TypariumSans-Bold")}}, false));
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Sans")).isEmpty());
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    // Damaged faces make no collection.
    EXPECT_TRUE(FontFaces::collectionFromFaces({QByteArray("OTTO"), QByteArray(40, 'x')}).isEmpty());
}

// A registration is made normally and then rearranged by hand into the one-digit layout. The next
// manager has to move the link back and rewrite the reject that names it.
TEST(FontManagerIntegrity, LinksOfTheEarlierOneDigitLayoutMoveWithTheirRejects)
{
    const QString ttc = copyToHome("TypariumPair.ttc");
    QString link, legacyLink;
    {
        // This manager lives only inside the block, so the rearranged files are first met by the
        // one constructed further down.
        FontManager manager;
        ASSERT_TRUE(manager.registerFontsForFiles({ttc}, FontManagerScope::Persistent));
        link = ActivationFolder(manager.persistentFolder()).linkPathForFile(ttc);
        // Dropping the last character of the sub-folder's path gives the one-digit name: a folder
        // ending in "a7" would become one ending in "a". The link keeps its file name.
        const QString sub = QFileInfo(link).absolutePath();
        // The layout an earlier version left: sub-folders named by one digit.
        legacyLink = sub.left(sub.size() - 1) + QLatin1Char('/') + QFileInfo(link).fileName();
        QDir().mkpath(QFileInfo(legacyLink).absolutePath());
        ASSERT_TRUE(QFile::rename(link, legacyLink));
        // Removes the folder only if it is empty, as it is once its one link has been moved out.
        QDir().rmdir(sub);
        QFile conf(manager.configFilePath());
        QDir().mkpath(QFileInfo(conf).absolutePath());
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // Fontconfig rejects a font only if all elements of the pattern match, so path and
        // PostScript name together switch off the italic and leave the regular listed.
        conf.write("<?xml version=\"1.0\"?>\n<fontconfig><selectfont><rejectfont><pattern>"
                   "<patelt name=\"file\"><string>" + QFile::encodeName(legacyLink)
                   + "</string></patelt><patelt name=\"postscriptname\"><string>TypariumPair-Italic"
                     "</string></patelt></pattern></rejectfont></selectfont></fontconfig>\n");
    }
    runTool(QStringLiteral("fc-cache"), {QFileInfo(legacyLink).absolutePath()});
    // Nothing is called between construction and the checks, so constructing the manager must do
    // the whole move.
    FontManager manager;
    EXPECT_TRUE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(legacyLink).absolutePath()));
    EXPECT_EQ(manager.scopeForFile(ttc), FontManagerScope::Persistent);
    // The reject named the old link path. Left unchanged, it would match nothing after the move
    // and the italic would come back on.
    EXPECT_FALSE(manager.isFontEnabled({ttc, kItalic}));
    // Printing the file beside the name shows that the one listed face is read through the new
    // link and that no second entry remains for the old place.
    EXPECT_EQ(fcList(QStringLiteral("Typarium Pair"), QStringLiteral("%{postscriptname}|%{file}\n")),
              QStringList{kRegular + QLatin1Char('|') + link});
}

} // namespace fontmanager_integrity_test
