/*
 * Checks how fonts that a server lists but that are not on this computer are split by server,
 * given a preview status and requested for download on activation. The tests build such fonts with
 * serverContainer and mix them with local ones. FakeServers registers itself as the shared
 * ServerFontAccess while it lives, so the point where a test creates it decides which steps run
 * without a server client. It records what the code asks for, and the tests compare those records
 * with the faces that fcFaces reports.
 */
#include "browser/minicontroller.h"
#include "browser/previewtablemodel.h"
#include "browser/sourcescontroller.h"
#include "browser/serverfontaccess.h"
#include "browser/serverpreviews.h"
#include "browser/widgets/previewtableview.h"
#include "library/fontcontainer.h"
#include "server/shared/vlmapobject.h"
#include "sets/specialset.h"

#include "../activation/fontconfigview.h"
#include "../browser/browsertestlibrary.h"
#include "testenv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace serverfonts_test {

namespace {

// A font server's answers for the tests: rights per server and the downloads asked for.
class FakeServers : public ServerFontAccess
{
public:
    // Keyed by raw pointer, so a test has to hold the SpecialSet::Ptr for as long as the entry is
    // used. A server without an entry gets default Rights from value().
    QHash<const SpecialSet *, Rights> rights;
    QSet<const SpecialSet *> downloading; // servers that take downloads
    QList<QPair<const SpecialSet *, FontContainerList>> asked;
    QList<bool> activations;
    FontContainerList autodownloads; // fetched on their own, to be shown

    // Registration lasts exactly as long as the object; the destructor clears it, so no pointer to
    // a dead stack object is left for the next test.
    FakeServers() { setShared(this); }
    ~FakeServers() override { setShared(nullptr); }
    Rights rightsForServer(const SpecialSet *server) const override { return rights.value(server); }
    bool downloadContainers(const SpecialSet *server, const FontContainerList &containers, bool activate) override
    {
        // Requests are recorded before the answer is given, so a refused one shows up too. Entry i
        // of asked and entry i of activations belong to the same call.
        asked.append({server, containers});
        activations.append(activate);
        return downloading.contains(server);
    }
    bool autodownloadContainer(const FontContainerPtr &container) override
    {
        // Repeated requests are not filtered here, so a container asked for twice would appear
        // twice in the list.
        autodownloads.append(container);
        return true;
    }
};

// A container a server lists but whose file is not on this computer.
FontContainerPtr serverContainer(const SpecialSet::Ptr &server, const char *psName, int id, int format = 5)
{
    // The record gets a single face, and both carry the same file name: "StudioOne" gives
    // "StudioOne.ttf" in each.
    auto record = std::make_shared<VLContainer>();
    record->setValueForKey("containerId", std::to_string(id));
    record->setValueForKey("fileName", std::string(psName) + ".ttf");
    auto face = std::make_shared<VLFontInfo>();
    face->setValueForKey("psName", psName);
    face->setValueForKey("fileName", std::string(psName) + ".ttf");
    record->fontInfos().push_back(face);
    const FontContainerPtr container = FontContainer::emptyServerContainerWithContainerWrapper(
        VLWrapper::wrapperWithContainer(record), format, nullptr, QStringLiteral("srv-") + server->title(), nullptr);
    // ASSERT_TRUE works only in functions returning void, so a failure is just recorded here and a
    // null container is passed on; the callers assert the returned pointer.
    EXPECT_TRUE(container && container->isNotDownloadedFromServer());
    if (container)
        container->_setServerItem(server.get());
    return container;
}

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

} // namespace

TEST(ServerFonts, ActivationSendsEachServerItsOwnFontsAndKeepsLocalOnesLocal)
{
    // The local container is imported from this font file, so the test cannot run on a computer
    // that lacks it.
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    createdSharedLibrary();
    const SpecialSet::Ptr studio = SpecialSet::specialSetWithTitle(QStringLiteral("Studio"), 101);
    const SpecialSet::Ptr agency = SpecialSet::specialSetWithTitle(QStringLiteral("Agency"), 101);
    const FontContainerPtr a1 = serverContainer(studio, "StudioOne", 11);
    const FontContainerPtr b1 = serverContainer(agency, "AgencyOne", 21);
    const FontContainerPtr a2 = serverContainer(studio, "StudioTwo", 12);
    const FontContainerPtr local = importFile(kDejaVu);
    ASSERT_TRUE(a1 && a2 && b1 && local);

    // The input interleaves the servers on purpose. {a1, local, b1, a2} becomes local = {local}
    // and downloads = (Studio, {a1, a2}), (Agency, {b1}): servers come in order of first
    // appearance, and the fonts of each keep their input order.
    const ServerFontAccess::ActivationSplit split = ServerFontAccess::splitForActivation({a1, local, b1, a2});
    EXPECT_EQ(split.local, FontContainerList{local});
    ASSERT_EQ(split.downloads.size(), 2);
    EXPECT_EQ(split.downloads.at(0).first, studio.get());
    EXPECT_EQ(split.downloads.at(0).second, (FontContainerList{a1, a2}));
    EXPECT_EQ(split.downloads.at(1).first, agency.get());

    // Without a server client nothing is downloaded: the server fonts stay as they are.
    EXPECT_EQ(ServerFontAccess::requestDownloads(split), (FontContainerList{a1, a2, b1}));
    // Created only now, because the call above has to find no shared access.
    FakeServers servers;
    servers.downloading = {studio.get()};
    // The result holds the containers that no server took. Studio accepts its two and Agency
    // refuses, which leaves b1.
    EXPECT_EQ(ServerFontAccess::requestDownloads(split), FontContainerList{b1});
    // Agency was asked as well although it refused, hence two entries, both requesting activation.
    EXPECT_EQ(servers.activations, (QList<bool>{true, true}));
}

TEST(ServerFonts, PreviewRowsFollowTheServersRights)
{
    createdSharedLibrary();
    const SpecialSet::Ptr studio = SpecialSet::specialSetWithTitle(QStringLiteral("Studio"), 101);
    const FontContainerPtr normal = serverContainer(studio, "StudioNormal", 31);
    const FontContainerPtr previewOnly = serverContainer(studio, "StudioPreview", 32);
    const FontContainerPtr typeOne = serverContainer(studio, "StudioTypeOne", 33, 2);
    ASSERT_TRUE(normal && previewOnly && typeOne);
    previewOnly->_setCanOnlyPreviewButNotDownload(true);
    const FontPtr normalFace = normal->fonts().first();
    const FontPtr previewFace = previewOnly->fonts().first();
    const FontPtr typeOneFace = typeOne->fonts().first();

    // The status lines of a face without a picture.
    using Rights = ServerFontAccess::Rights;
    struct Case { Rights rights; const FontPtr *face; bool empty; const char *line; };
    // The line depends on rights, face and the empty flag together. With {true, true, false,
    // false} and an empty picture, the normal face reads as failed, the Type 1 face asks for a
    // download and the preview-only face counts as not downloaded.
    const Case cases[] = {
        {{}, &normalFace, false, "Not downloaded"},
        {{true, true, false, true}, &normalFace, false, "Autodownloading for Preview..."},
        {{true, true, false, true}, &previewFace, false, "Generating font preview…"},
        {{true, true, false, false}, &normalFace, true, "A preview could not be generated for this font"},
        {{true, true, false, false}, &typeOneFace, true, "Font must be downloaded to preview…"},
        {{true, true, false, false}, &previewFace, true, "Not downloaded"},
        {{true, false, true, false}, &previewFace, true, "A preview could not be generated for this font"},
    };
    // Some lines hold a non-ASCII ellipsis, so the expected text is decoded as UTF-8. The streamed
    // line tells which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(PreviewTableModel::serverStatusLine(**c.face, c.rights, c.empty), QString::fromUtf8(c.line))
            << c.line;

    // Declaration order matters: the queue's callback refers to this counter and the model points
    // to the queue, so destruction in reverse order keeps each one alive for its user.
    std::atomic_int fetches{0};
    ServerPreviewQueue queue([&fetches](const ServerPreviewQueue::Item &, const QString &, int,
                                        const std::atomic_bool &) -> std::optional<QImage> {
        ++fetches;
        return QImage();
    });
    PreviewTableModel model;
    model.setServerPreviewQueue(&queue);
    model.setupDataForFonts({normalFace, previewFace, typeOneFace});
    using State = ServerPreviewQueue::State;
    // No server client: nothing is fetched.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(queue.stateOfRow(row), State::Empty) << row;

    FakeServers servers;
    servers.rights[studio.get()] = {true, true, false, false};
    // Editing the fake's rights notifies nobody; the model has to be told before the row states
    // can change.
    model.configurationChanged();
    EXPECT_EQ(queue.stateOfRow(0), State::Pending);
    EXPECT_EQ(queue.stateOfRow(1), State::Empty); // may only be previewed, outside the server's fonts item
    EXPECT_EQ(queue.stateOfRow(2), State::Empty); // Type 1: never
    // The preview-only row needs both changes before it turns Pending: the right to browse all
    // fonts and the shown source type.
    servers.rights[studio.get()].canBrowseAllFonts = true;
    model.setShownSourceType(112);
    EXPECT_EQ(queue.stateOfRow(1), State::Pending);
    // A row no server draws ahead of one it may: each keeps its own row.
    model.setupDataForFonts({typeOneFace, normalFace});
    EXPECT_EQ(queue.stateOfRow(0), State::Empty);
    EXPECT_EQ(queue.stateOfRow(1), State::Pending);
    model.setupDataForFonts({normalFace, previewFace, typeOneFace});

    // Automatic downloads instead of previews: asked once per container, as a fetch of its
    // own (no question, no activation).
    servers.rights[studio.get()] = {true, true, false, true};
    model.configurationChanged();
    // The same row is reported twice, as a repeated paint would do, yet the container may be in
    // autodownloads only once.
    model.renderedRow(0, 300, 1);
    model.renderedRow(0, 300, 1);
    EXPECT_EQ(servers.autodownloads, FontContainerList{normal});
    EXPECT_TRUE(servers.asked.isEmpty());
    EXPECT_EQ(queue.stateOfRow(0), State::Pending); // not fetched
    // The counter is read only after outstanding work has ended, so that a late fetch would still
    // be counted.
    model.waitForRenders();
    EXPECT_EQ(fetches.load(), 0);
}

TEST(ServerFonts, PreviewTableActivatesLocalFacesAndHandsServerFacesToTheirServer)
{
    BrowserTestLibrary lib;
    const SpecialSet::Ptr studio = SpecialSet::specialSetWithTitle(QStringLiteral("Studio"), 101);
    const FontContainerPtr remote = serverContainer(studio, "StudioRemote", 41);
    ASSERT_TRUE(remote);
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    // Two local faces and one server face are selected together, so one menu command has to serve
    // both kinds.
    QList<FontPtr> shown = pair->fonts();
    shown.append(remote->fonts().first());
    PreviewTableModel model;
    model.setupDataForFonts(shown);
    PreviewTableView view(&model);
    view.selectAll();
    FakeServers servers;
    servers.downloading = {studio.get()};

    view.chooseMenuEntry(QStringLiteral("activateSelectedFonts"), 0);
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    ASSERT_EQ(servers.asked.size(), 1);
    EXPECT_EQ(servers.asked.first().first, studio.get());
    // The server is asked for the whole container, although the selection consists of faces.
    EXPECT_EQ(servers.asked.first().second, FontContainerList{remote});
    EXPECT_EQ(servers.activations, QList<bool>{true});

    view.chooseMenuEntry(QStringLiteral("deactivateSelectedFonts"), 0);
    EXPECT_TRUE(fcFaces().isEmpty());
    // Lets running renders end while the model and the library still exist.
    model.waitForRenders();
}

TEST(ServerFonts, MiniWindowSetActivationDownloadsItsServerFontsFirst)
{
    BrowserTestLibrary lib;
    UserDefaults::standardUserDefaults().setBool(true, "minitpxSetviewSelected");
    const SpecialSet::Ptr studio = SpecialSet::specialSetWithTitle(QStringLiteral("Studio"), 101);
    const FontContainerPtr remote = serverContainer(studio, "StudioRemote", 51);
    ASSERT_TRUE(remote);
    LibraryController list;
    SourcesController sources(&list);
    const SpecialSet::Ptr sets = sources.normalSetsSet();
    const FontSet::Ptr mixed = FontSet::setWithTitle("Mixed", {lib.containerNamed("TypariumPair"), remote}, sets.get());
    // The set has to be in the tree before the reload, and the mini window gets it as its
    // selection only after that.
    sets->addSubSet(mixed);
    sources.reloadData();
    sources.selectFirstSelectableItem();
    MiniController mini(&sources, &list);
    mini.changeMode();
    mini.setSelectedSet(mixed);

    // No server client: the local fonts are activated, the server's stay as they are.
    mini.activateSelectedFonts();
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    // Clears the first activation; otherwise the last check would pass even if the second call
    // activated nothing.
    FontController::sharedController().deactivateContainers({lib.containerNamed("TypariumPair")}, true);

    FakeServers servers;
    servers.downloading = {studio.get()};
    mini.activateSelectedFonts();
    ASSERT_EQ(servers.asked.size(), 1);
    // Only the server's container is requested; the local pair in the same set is activated
    // directly.
    EXPECT_EQ(servers.asked.first().second, FontContainerList{remote});
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
}

} // namespace serverfonts_test
