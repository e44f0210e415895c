/*
 * Takes local fonts through a fixed exchange with a font server: offer a container, send the files
 * asked for, then describe it. runServerUpload() is the way in; it chooses between library
 * containers and file paths, runs uploadContainers() or uploadPaths() on a worker thread and turns
 * the main event loop until that ends. Both routes hand each font to uploadContainer(), which
 * gathers counts, errors and server ids in one Outcome. After the worker is joined, the main
 * thread uses those ids and the Outcome's connection to fill the server set. The cancel flag is
 * shared throughout, and uploadContainer() sets it too.
 */
#include "server/session/vlserveruploader.h"

#include "additions/localization.h"
#include "fontfile/fontformatfilter.h"
#include "fontfile/resourcefork.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/fontimportreportinfo.h"
#include "activation/nimbrelcontroller.h"
#include "additions/fileadditions.h"
#include "fontfile/purefontcontroller.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlservercache.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QFileInfo>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// The answer selects the branch of zipped() that reads the file: both Mac formats keep their font
// data in the resource fork, where an ordinary read of the file would miss it.
bool usesResourceFork(int format)
{
    return format == kFormatTrueTypeMac || format == kFormatPostScriptMac;
}

std::string text(const QString &value)
{
    return value.toStdString();
}

// The deflated bytes of the file (or its resource fork); empty when it cannot be read.
std::string zipped(const std::string &path, bool resourceFork, int level)
{
    if (!resourceFork) {
        unsigned size = 0;
        // The buffer belongs to this function once it is returned: it is copied into the string
        // and then released with free(), not delete[].
        unsigned char *bytes = VLZipUtility::ZippedFile(path, level, &size);
        if (!bytes)
            return {};
        std::string out(reinterpret_cast<const char *>(bytes), size);
        std::free(bytes);
        return out;
    }
    // A fork with no bytes is treated like one that cannot be read, since there would be no font
    // in it to send.
    const std::vector<uint8_t> fork = ResourceForkSource::forPath(path).readResourceFork();
    if (fork.empty())
        return {};
    // compressBound() gives the largest size the deflated data can reach, so compress2() cannot
    // run out of room. The variable goes in as the capacity and comes back as the length used,
    // which is why the string is cut to it afterwards.
    uLongf size = compressBound(uLong(fork.size()));
    std::string out(size, '\0');
    // A level outside 0 to 9 becomes zlib's default: 12 and -1 both end there, while 0 is passed
    // on and stores the data without shrinking it.
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, fork.data(), uLong(fork.size()),
                  level < 0 || level > 9 ? Z_DEFAULT_COMPRESSION : level)
        != Z_OK)
        return {};
    out.resize(size);
    return out;
}

} // namespace

std::optional<QString> VLServerUploader::licenseCountError(const QString &countText)
{
    bool ok = false;
    const int count = countText.trimmed().toInt(&ok);
    // " 12 " passes because it is trimmed, while "0", "-3", "2.5", an empty text and a number too
    // large for an int all lead to the error.
    if (ok && count >= 1)
        return std::nullopt;
    return localizedString("The license count is invalid, please enter the number of font licenses for the fonts "
                           "you are about to upload.");
}

std::shared_ptr<VLMapObject> VLServerUploader::licenseRecord(const VLUploadLicense &license, quint64 serverBuild)
{
    auto record = std::make_shared<VLMapObject>();
    // A count of 0 or less is recorded as 1, even if the caller did not run licenseCountError()
    // first.
    record->setIntForKey(std::max(1, license.count), "numOfLicenses");
    // Each entry joins a field index, as used in shownFields, with its record key and its text.
    // The split at 1000 matters below: 1001 to 1003 are the basic fields, 1 to 5 the custom ones.
    const std::tuple<int, const char *, const QString *> texts[] = {
        {1001, "licenseName", &license.name},        {1002, "licenseFileUrl", &license.location},
        {1003, "licenseComment", &license.comment},  {1, "licenseCustom1", &license.custom[0]},
        {2, "licenseCustom2", &license.custom[1]},   {3, "licenseCustom3", &license.custom[2]},
        {4, "licenseCustom4", &license.custom[3]},   {5, "licenseCustom5", &license.custom[4]}};
    for (const auto &[index, key, value] : texts) {
        if (license.extended) {
            // The server takes the fields it shows, as they were typed.
            if (license.shownFields.contains(index))
                record->setStringForKey(text(*value), key);
            continue;
        }
        // Without the extended licence information the custom fields are left out and the three
        // basic ones are always set, even when empty.
        if (index < 1000)
            continue;
        record->setStringForKey(text(*value), key);
        // Build 8362 still gets the converted text and 8363 gets it as typed; a build number of 0
        // also leaves it as typed. The plain text has to be stored first, because sqlValueForKey()
        // works on what the record holds under the key.
        if (serverBuild != 0 && serverBuild <= 8362)
            record->setStringForKey(record->sqlValueForKey(key), key);
    }
    return record;
}

QString VLServerUploader::licenseCountKey(const QString &databaseIdentifier)
{
    return QStringLiteral("std_license_count_for_server_") + databaseIdentifier;
}

FontContainerList VLServerUploader::uploadable(const FontContainerList &containers)
{
    // The order of the input is kept. Null entries, repeats and containers already on a server are
    // dropped as well.
    FontContainerList out;
    for (const FontContainerPtr &container : containers)
        if (container && !container->isNimbrel() && !container->isWebFont() && !container->isOnServer()
            && !out.contains(container))
            out.append(container);
    return out;
}

VLServerUploader::VLServerUploader(VLSocketController &socketController, std::shared_ptr<VLMapObject> license)
    : m_socketController(socketController)
    , m_license(std::move(license))
{
}

VLServerUploader::Outcome VLServerUploader::uploadContainers(const FontContainerList &containers,
                                                             const Progress &progress, std::atomic<bool> &cancel)
{
    Outcome outcome;
    // Progress is counted in faces, not containers: a container with four faces moves it by four
    // in one step.
    qint64 total = 0;
    for (const FontContainerPtr &container : containers)
        total += container ? container->fonts().size() : 0;
    if (progress)
        progress(0, total);
    const std::shared_ptr<VLSocketConnection> connection = m_socketController.connection();
    // Kept in the outcome so that the connection outlives the worker and runServerUpload() can
    // fill the set on it.
    outcome.connection = connection;
    if (!connection) {
        // Marking the run as stopped makes runServerUpload() return before it touches any server
        // set.
        outcome.stopped = true;
        outcome.error = localizedString("The server cannot be reached.");
        return outcome;
    }
    qint64 done = 0;
    for (const FontContainerPtr &container : containers) {
        // Leaving by cancel keeps outcome.stopped false, so the containers uploaded so far are
        // still put into their set.
        if (cancel)
            break;
        if (!container || container->isWebFont() || container->isNimbrel())
            continue;
        // Added before the upload but reported only after it, so a container that
        // uploadContainer() skips still moves the progress on.
        done += container->fonts().size();
        if (!uploadContainer(container, connection, outcome, cancel)) {
            outcome.stopped = true;
            return outcome;
        }
        if (progress)
            progress(done, total);
    }
    return outcome;
}

VLServerUploader::Outcome VLServerUploader::uploadPaths(const QStringList &paths, const FontFormatFilter *filter,
                                                        const QString &databaseIdentifier, const Progress &progress,
                                                        std::atomic<bool> &cancel, FontImportReportInfo *report)
{
    Outcome outcome;
    QStringList files;
    // A file can be reached twice, for example when both a folder and a file inside it were
    // chosen; it is offered only once.
    QSet<QString> seen;
    for (const QString &path : FileManager::fullFontPathsInFolders(paths))
        // Only plain files are read: no devices, pipes or sockets behind a font's name.
        if (const QFileInfo info(path); info.isFile() && !seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    const qint64 total = files.size();
    if (progress)
        progress(0, total);
    const std::shared_ptr<VLSocketConnection> connection = m_socketController.connection();
    outcome.connection = connection;
    if (!connection) {
        outcome.stopped = true;
        outcome.error = localizedString("The server cannot be reached.");
        return outcome;
    }
    // Goes up for each container built from a file, so no two containers of a run are given the
    // same number: the first gets 1, the second 2.
    quint64 made = 0;
    for (qint64 i = 0; i < total; ++i) {
        if (cancel)
            break;
        const QString &path = files.at(int(i));
        // Tested on the path alone, before the file is opened and parsed.
        if (NimbrelController::sharedController().isNimbrelPath(path)) {
            if (report)
                report->increaseFilteredOutCount();
            continue;
        }
        const std::unique_ptr<PureContainer> pure = PureFontController::sharedController().pureContainerForPath(text(path));
        // A file that yields no font is passed over without being counted in the report.
        if (!pure)
            continue;
        const int format = int(pure->format());
        // Formats 10, 11 and 12 are left out even when there is no filter or the filter would let
        // them through.
        if ((filter && filter->filterOutFormat(format)) || format == 10 || format == 11 || format == 12) {
            if (report)
                report->increaseFilteredOutCount();
            continue;
        }
        const FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, ++made, databaseIdentifier);
        if (!container)
            continue;
        if (!uploadContainer(container, connection, outcome, cancel, report)) {
            outcome.stopped = true;
            return outcome;
        }
        // Skipped files report nothing themselves; the next upload catches up for them. If the
        // first two files are skipped and the third is uploaded, the progress goes from 0 straight
        // to 3.
        if (progress)
            progress(i + 1, total);
    }
    return outcome;
}

// True means that the caller may go on, not that the font was uploaded: it also covers a font that
// was skipped, one the server had already, and one lost on the way, which ends the run through the
// cancel flag. False is returned when the offer itself gets no answer, is refused or brings no
// usable id.
bool VLServerUploader::uploadContainer(const FontContainerPtr &container,
                                       const std::shared_ptr<VLSocketConnection> &connection, Outcome &outcome,
                                       std::atomic<bool> &cancel, FontImportReportInfo *report)
{
    const QString path = container->path();
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return true;
    const int format = container->formatType();

    VLXMLCreator offer(700, m_socketController.clientInformation());
    const std::shared_ptr<VLContainer> record = offer.data()->setNewContainer();
    // The same licence values go into the record of each container of the run.
    if (m_license)
        for (const auto &[key, value] : m_license->values())
            record->setStringForKey(value, key);
    record->setIntForKey(format, "formatType");
    // The files offered, each with the way it is read; the server may ask only for these.
    std::map<std::string, bool> offered;
    // Adds a file to the offer and to the lookup table together, so the two stay in step. A file
    // without a file record enters neither, and the caller learns of it from the result.
    const auto offer_ = [&](const QString &file, bool fork) {
        if (const std::shared_ptr<VLFile> fileRecord = VLServerLightContainerController::VLFileForPath(text(file), fork)) {
            record->files().push_back(fileRecord);
            offered.emplace(text(file), fork);
            return true;
        }
        return false;
    };
    // The result is not tested here; if nothing else can be offered either, the check for an empty
    // file list below skips the container.
    offer_(path, usesResourceFork(format));
    // The faces of a Mac PostScript font have outline files of their own, which are read from
    // their resource forks. Faces may share one file, so a path already offered is not added
    // again.
    if (format == kFormatPostScriptMac)
        for (const FontPtr &face : container->fonts()) {
            const QFileInfo outline(face ? face->path() : QString());
            if (face && outline.exists() && !outline.isDir() && !offered.count(text(face->path())))
                offer_(face->path(), true);
        }
    // This format needs its pfm file beside the main one. Without it the container is skipped and
    // the run goes on with the next.
    if (format == kFormatPostScriptWin && !offer_(container->winPostscript_pfmPath(), false)) {
        std::fprintf(stderr, "Failed to upload container because no readable pfm path: %s\n", qPrintable(path));
        return true;
    }
    if (record->files().empty()) {
        std::fprintf(stderr, "Failed to upload container because no readable files: %s\n", qPrintable(path));
        return true;
    }

    const std::shared_ptr<VLXMLParser> reply = m_socketController.sendRequest(offer, connection);
    // Status 1 is the only one taken as success. A missing reply gets a text of its own, since
    // there is no server description to show.
    if (!reply || reply->statusCode() != 1) {
        outcome.error = reply ? QString::fromStdString(reply->errorDescription())
                              : localizedString("The server did not answer.");
        outcome.errorShown = VLServerAlertController::sharedController().alertWithResponse(reply, nullptr);
        return false;
    }
    const std::shared_ptr<VLContainer> accepted = reply->data()->container();
    // A missing container and an id of 0 or below are handled alike: without a positive id the
    // font could not be put into a set later.
    const qint64 serverId = accepted ? accepted->int64ForKey("containerId") : 0;
    if (!accepted || serverId <= 0) {
        outcome.error = localizedString("The server did not accept the font.");
        return false;
    }
    // Entered before any file is sent, so that fonts the server already has join the set too. If a
    // file or the description is lost later, notThere() takes the entry out again.
    outcome.localToServer.insert(container->containerID(), serverId);

    // No files wanted means that the server holds them all. With "deleted" set the font counts as
    // uploaded anew, otherwise as already there.
    if (accepted->files().empty()) {
        if (reply->data()->boolForKey("deleted")) {
            ++outcome.uploaded;
            if (report)
                report->addToImportedRegularly(*container);
        } else {
            ++outcome.alreadyThere;
            if (report)
                report->addToUsedAlreadyImported(*container);
        }
        return true;
    }
    // The server may choose the level; a value out of range is dealt with in zipped().
    const int level = reply->data()->containsValueForKey("compressionFactor")
                          ? reply->data()->intForKey("compressionFactor")
                          : Z_DEFAULT_COMPRESSION;
    // Every wanted file is zipped before anything is sent: only files offered above qualify.
    std::vector<std::pair<std::shared_ptr<VLFile>, std::string>> wanted;
    for (const std::shared_ptr<VLFile> &file : accepted->files()) {
        // The path the server names must equal the offered text exactly. The entry found also
        // tells whether to read the resource fork.
        const auto found = offered.find(file->stringForKey("path"));
        if (found == offered.end())
            return true;
        std::string bytes = zipped(found->first, found->second, level);
        if (bytes.empty())
            return true;
        wanted.emplace_back(file, std::move(bytes));
    }
    // A file the server did not take, or a description whose answer was cut off, leaves the
    // font half there: it stays out of the set and the run ends naming it.
    const auto notThere = [&](const std::shared_ptr<VLXMLParser> &refusal) {
        outcome.localToServer.remove(container->containerID());
        outcome.error = refusal ? QString::fromStdString(refusal->errorDescription())
                                : localizedString("The font \u201c%1\u201d (%2) could not be uploaded: the "
                                                  "connection to the server ended before the server confirmed it.")
                                      .arg(container->title(), QFileInfo(path).fileName());
        // A refusal has been shown by the transport.
        outcome.errorShown = refusal != nullptr;
        // Returning true while setting the flag ends the run before the next container but leaves
        // outcome.stopped false, so the fonts that did arrive still get their set.
        cancel = true;
        return true;
    };
    for (auto &[file, bytes] : wanted) {
        // The size is that of the deflated bytes about to be sent, not of the file on disk, and it
        // must be in the record before the request is made.
        file->setStringForKey(std::to_string(bytes.size()), "compressedFileSize");
        VLXMLCreator upload(710, m_socketController.clientInformation());
        upload.data()->setFile(file);
        const std::shared_ptr<VLXMLParser> taken = m_socketController.uploadFileWithRequest(upload, bytes, connection);
        if (!taken || taken->statusCode() != 1)
            return notThere(taken);
    }

    // The container's descriptive data and its faces.
    VLXMLCreator describe(712, m_socketController.clientInformation());
    describe.data()->setShowFontInfoInContainers(true);
    const std::shared_ptr<VLContainer> described = describe.data()->setNewContainer();
    // What the server answered is copied first and the font's own data is set afterwards, so where
    // a key occurs in both, the local value is the later one.
    for (const auto &[key, value] : accepted->values())
        described->setStringForKey(value, key);
    described->setStringForKey(std::to_string(container->vendorID()), "vendorID");
    described->setStringForKey(std::to_string(container->_embeddingRights()), "embeddingRights");
    const std::pair<const char *, QString> values[] = {
        {"windowsFamily", container->windowsFamily()}, {"manufacturer", container->manufacturer()},
        {"description", container->description_()},    {"designerURL", container->designerURL()},
        {"licenseURL", container->licenseURL()},       {"vendorURL", container->vendorURL()},
        {"trademark", container->trademark()},         {"copyright", container->copyright()},
        {"designer", container->designer()},           {"version", container->version()},
        {"license", container->license()},             {"family", container->family()}};
    for (const auto &[key, value] : values)
        described->setStringForKey(text(value), key);
    for (const FontPtr &face : container->fonts()) {
        if (!face)
            continue;
        const std::shared_ptr<VLFontInfo> faceRecord = std::make_shared<VLFontInfo>();
        faceRecord->setStringForKey(text(face->fileName()), "fileName");
        faceRecord->setStringForKey(text(face->style()), "style");
        faceRecord->setStringForKey(text(face->psName()), "psName");
        faceRecord->setStringForKey(text(face->family()), "familyName");
        faceRecord->setStringForKey(text(face->fullName()), "fullName");
        faceRecord->setStringForKey(text(face->uniqueName()), "uniqueName");
        described->fontInfos().push_back(faceRecord);
    }
    // What the server answers changes nothing here, but an answer must come.
    if (!m_socketController.sendRequest(describe, connection))
        return notThere(nullptr);
    // Reached only when all wanted files were taken and the description was answered, so a font
    // lost on the way is not counted.
    ++outcome.uploaded;
    if (report)
        report->addToImportedRegularly(*container);
    return true;
}

#include "server/session/vlservercontainerloader.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversourcecontroller.h"
#include "library/prompt.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <thread>

VLUploadResult runServerUpload(VLServerSession &session, const VLUploadRequest &request, const VLUploadLicense &license,
                               const VLServerUploader::Progress &progress, std::atomic<bool> &cancel)
{
    VLUploadResult result;
    // Library containers win when a request has both; the paths are then ignored.
    const bool fromFiles = request.containers.isEmpty() && !request.paths.isEmpty();
    const FontContainerList containers = fromFiles ? FontContainerList() : VLServerUploader::uploadable(request.containers);
    // Reached when the filter in uploadable() left nothing, and also for a request with neither
    // containers nor paths. No thread has been started yet.
    if (!fromFiles && containers.isEmpty()) {
        result.error = localizedString("Nimbrel cannot be imported to the Typarium Server.");
        return result;
    }
    if (fromFiles) {
        result.report = std::make_shared<FontImportReportInfo>();
        result.report->setIsServerUpload(true);
    }
    VLServerUploader uploader(session.socketController(),
                              VLServerUploader::licenseRecord(license, session.serverBuildNumber()));
    std::atomic<bool> finished{false};
    VLServerUploader::Outcome outcome;
    // Receives the queued progress calls. It lives in the main thread, so they run there, and any
    // still pending when it is destroyed are dropped.
    QObject guard;
    // A flag left set from earlier would end this run before its first font.
    cancel = false;
    const QString identifier = session.databaseIdentifier();
    FontImportReportInfo *report = result.report.get();
    std::thread worker;
    // The worker uses the locals of this function by reference. They stay valid because the
    // function does not return before join().
    const bool started = Threads::start(worker, [&] {
        const VLServerUploader::Progress shown = [&](qint64 done, qint64 total) {
            if (progress)
                QMetaObject::invokeMethod(&guard, [progress, done, total] { progress(done, total); },
                                          Qt::QueuedConnection);
        };
        outcome = fromFiles ? uploader.uploadPaths(request.paths, request.formatFilter.get(), identifier, shown,
                                                   cancel, report)
                            : uploader.uploadContainers(containers, shown, cancel);
        // Must come last: once it is true, the waiting loop ends and the outcome is taken as
        // complete.
        finished = true;
    });
    if (!started) {
        // Nothing was sent.
        cancel = false;
        result.error = Prompt::cannotStartWorkMessage();
        return result;
    }
    // Handlers run inside this loop, which lets the user cancel but also means that other
    // main-thread code can run before the upload has finished.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    // The last progress reports arrive before the run is completed.
    QCoreApplication::sendPostedEvents(&guard);
    // uploadContainer() may have set the flag itself after a lost file, so it is cleared whatever
    // ended the run.
    cancel = false;
    result.uploaded = outcome.uploaded;
    result.alreadyThere = outcome.alreadyThere;
    result.error = outcome.error;
    result.errorShown = outcome.errorShown;
    // The counts and the error are already copied; completed stays false and no set is made or
    // filled.
    if (outcome.stopped)
        return result;
    VLServerSourceController &sets = session.sourceController();
    // The set is filled on the run's own connection.
    VLSocketController &socket = session.socketController();
    const std::shared_ptr<VLSocketConnection> connection = outcome.connection;
    // The connection is captured by value, which keeps it alive as long as this sender exists.
    const VLServerSourceController::Sender onRunConnection = [&socket, connection](const VLXMLCreator &request) {
        return socket.sendRequest(request, connection && connection->isConnected() ? connection : nullptr);
    };
    if (request.templateSet) {
        // The local set or folder is made again on the server, under the folder chosen.
        const SourceItem *parent = request.newSetParent.get();
        // An item of type 120 is replaced by its own parent. After that only a set of type 121
        // supplies a parent id; anything else, or no parent, gives 0.
        if (parent && parent->type() == 120)
            parent = parent->parent();
        const auto *folder = dynamic_cast<const FontSet *>(parent);
        const qint64 parentId = folder && folder->type() == 121 ? folder->_serverSourceWrapper().sourceId : 0;
        // Unlike the branch below, this one runs even when no font was accepted, so the structure
        // can be made without fonts. The map turns local container ids into server ids.
        result.setId = sets._addNewSourceRecusiveWithLocalTemplate(*request.templateSet, parentId,
                                                                   outcome.localToServer);
    } else if (!outcome.localToServer.isEmpty()) {
        if (request.createNewSet)
            result.setId = sets._addNewSourceWithTitle(request.newSetName, request.newSetParent.get(), 2);
        else if (request.set)
            result.setId = request.set->_serverSourceWrapper().sourceId;
        // With neither a new nor an existing set the id stays 0: the fonts are then on the server
        // but in no set.
        if (result.setId != 0)
            sets.addContainerIds(result.setId, outcome.localToServer.values(), onRunConnection);
    }
    // The new fonts appear, the cache takes them and the sets are shown again.
    VLDownloadRun list;
    list.selectSourceID = result.setId;
    // The sets are reloaded from here only when the listing got no answer.
    if (!session.downloadContainers(list).answered)
        session.reloadSources();
    result.completed = true;
    return result;
}
