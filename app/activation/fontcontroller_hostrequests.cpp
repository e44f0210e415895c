// Requests of the host plug-ins: reading the request text, matching the fonts it names
// against the library, acting on them and writing the reply text.
#include "activation/fontcontroller.h"

#include "activation/appleeventscontroller.h"
#include "activation/eventfont.h"
#include "activation/hostactivation.h"
#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/workspaceadditions.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Printed with two decimals, so a reply carries 4.10 and not 4.1.
constexpr double kProtocolVersion = 4.1;

// Guards the three handlers below. They are copied out under the lock and called after it is
// released, so a handler that takes long, or that sets a handler itself, holds up no one waiting
// for the lock.
std::mutex showFontsHandlerLock;
std::function<bool(const FontList &)> showFontsHandler;
std::function<bool(const QString &)> buyFontHandler;
FontController::ServerDownloadHandler serverDownloadHandler;

// Values from fonts and requests must not be able to break the reply's markup: replies
// escape "&", "<" and ">" as XML entities, and the plug-in side parses the reply as XML as it
// stands, without escaping "&" on its own first (that would turn "&amp;" into "&amp;amp;").
QString escaped(const QString &value)
{
    // Works in one pass over the input, so the ampersand of an entity just written is not escaped
    // again: R&D grows from 3 characters to 7 and no further. Quotation marks pass unchanged, so
    // the result suits text between tags, not attribute values.
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('&'))
            result += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            result += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            result += QLatin1String("&gt;");
        else
            result += c;
    }
    return result;
}

QString protocolVersionLine()
{
    return QStringLiteral("<protocolVersion>%1</protocolVersion>\n")
        .arg(kProtocolVersion, 0, 'f', 2);
}

// Where the face's container is kept, as the font request's description says it.
QString locationOfFont(const Font &font)
{
    // The answers are tried from the most specific down. If there is a source list root, its text
    // is returned even for a face without a container, which it receives as null. The two fixed
    // sentences are reached only when there is no root.
    const FontContainerPtr container = font.container();
    if (container && container->isOnServer() && container->serverItem()) {
        const SpecialSet *server = container->serverItem();
        return fillPlaceholders(localizedString("Located on Server \"%@\" in %@"),
                                {server->title(),
                                 server->namesOfSetsContainigContainer(container.get()).join(QStringLiteral(", "))});
    }
    if (const auto root = FontController::sharedController().sourceListRoot())
        return root->containigContainerDescriptor(container.get());
    if (container && container->isOnServer())
        return localizedString("is not contained in any Server-Set");
    return localizedString("is not contained in any Set or Smart Set");
}

// What a request block singled out, as against a font that must still be matched. readRequest sets
// exactly one of container and font, and the methods rely on that: without a font they go straight
// to the container.
struct DesignatedObject
{
    FontContainerPtr container; // set when the block named the whole container
    FontPtr font;               // set when the block named a face
    EventFont eventFont;

    ActivationObject activationObject() const
    {
        return font ? ActivationObject(font) : ActivationObject(container);
    }
    int stateForContainerActivity() const
    {
        return font ? font->stateForContainerActivity() : container->stateForContainerActivity();
    }
};

// The request text in parsed form. Blocks tied to a known container or face go to
// designatedObjects, blocks still to be matched go to requestedFonts. A block with a path but no
// container id can put an entry in each.
struct HostRequest
{
    QString command;
    QString targetPid;
    QString targetApp;
    QString targetClass;
    std::optional<bool> mustMatchFontType;
    // A font request that only asks for the fonts' states (a dialog refreshing its list after
    // a change notice): it activates nothing, whatever the user's choice for documents.
    bool activates = true;
    QList<EventFont> requestedFonts;
    QList<DesignatedObject> designatedObjects;

    bool typeMatchingRequired() const
    {
        // What the host states wins, also when it states no. Only when the text is silent does the
        // target application decide, and then InDn alone needs matching types.
        return mustMatchFontType.value_or(targetApp == QLatin1String("InDn"));
    }
    QVariantMap pluginInfo() const
    {
        return {{QStringLiteral("targetApp"), targetApp},
                {QStringLiteral("targetClass"), targetClass}};
    }
    // Keeps the first entry for a given pair and ignores repeats along with their block. A
    // container and one of its faces are different pairs, so both can be listed.
    void designate(const FontContainerPtr &container, const FontPtr &font,
                   const EventFont &block)
    {
        for (const DesignatedObject &known : std::as_const(designatedObjects))
            if (known.container == container && known.font == font)
                return;
        designatedObjects.append({container, font, block});
    }
};

// Reads the digits at the start and ignores the rest: "42 abc" gives 42. isDigit also accepts
// digits of other scripts, hence the bound of 128. Text without a leading digit and numbers too
// large for 64 bits both give 0.
quint64 leadingNumber(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    bool ok = false;
    const quint64 value = text.left(end).toULongLong(&ok);
    return ok ? value : 0;
}

// "<id>" names a library container, "<id> <databaseIdentifier>" one of that connected server.
FontContainerPtr containerForContainerIdText(const QString &value)
{
    // Reads what _containerIdForFont writes: "12 abc" asks the server with the identifier abc for
    // container 12, "12" asks the library. The split is at the first blank, so further blanks
    // belong to the identifier. If no valid server has it, the answer is null.
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return FontController::sharedController().containerWithContainerID(leadingNumber(value));
    const auto server = ServerListener::sharedController().validServerWithDatabaseIdentifier(value.mid(blank + 1));
    return server ? server->containerController().containerWithID(leadingNumber(value)) : nullptr;
}

// Used both to group the containers to fetch and to look up what arrived, so the two keys agree.
// The server controller's identifier comes first; the container's own is the fallback.
QString serverIdentifierOf(const FontContainer &container)
{
    const SpecialSet *server = container.serverItem();
    const auto controller = server ? server->serverController() : nullptr;
    return controller ? controller->databaseIdentifier() : container.databaseIdentifier();
}

// Fetches the containers of the objects whose files are not here yet, one run per server, as
// the host waits. Answers, for each object in order, what now stands for it: the object itself
// when its files were here already, else the fetched container or its face of the same
// PostScript name; null where nothing usable came (a refused or silent server, a damaged file).
QList<std::optional<ActivationObject>> fetchedForHost(const ActivationObjectList &objects)
{
    FontController::ServerDownloadHandler download;
    {
        std::lock_guard guard(showFontsHandlerLock);
        download = serverDownloadHandler;
    }
    // This list keeps the order of first mention, which the hash does not. Each container is
    // collected once, however many of its faces were asked for.
    QList<QString> servers;
    QHash<QString, FontContainerList> wanted;
    for (const ActivationObject &object : objects) {
        const FontContainerPtr container = HostActivation::containerOf(object);
        if (!container || !container->isNotDownloadedFromServer())
            continue;
        const QString server = serverIdentifierOf(*container);
        if (!wanted.contains(server))
            servers.append(server);
        FontContainerList &group = wanted[server];
        if (!group.contains(container))
            group.append(container);
    }
    QHash<QString, FontContainerList> arrived;
    // Without a download handler nothing arrives, and each object that needed fetching ends as
    // null.
    for (const QString &server : std::as_const(servers))
        if (download)
            arrived.insert(server, download(server, wanted.value(server)));

    QList<std::optional<ActivationObject>> result;
    for (const ActivationObject &object : objects) {
        const FontContainerPtr container = HostActivation::containerOf(object);
        std::optional<ActivationObject> now;
        if (container && !container->isNotDownloadedFromServer()) {
            now = object;
        } else if (container) {
            for (const FontContainerPtr &here : arrived.value(serverIdentifierOf(*container))) {
                // The fetched container is recognised by its id, as it need not be the same object
                // as the one asked for. One that still lacks its file is passed over. Once the
                // right one is found the search ends, even if it has no face of the wanted name,
                // and the entry then stays null.
                if (!here || here->containerID() != container->containerID() || here->isNotDownloadedFromServer())
                    continue;
                if (!object.font)
                    now = ActivationObject(here);
                else if (const FontPtr face = here->fontWithPsName(object.font->psName()))
                    now = ActivationObject(face);
                break;
            }
        }
        result.append(now);
    }
    return result;
}

// Reads the text line by line, one tag to a line, and loosely: tags are compared in capitals,
// closing tags other than /FONT have no effect and unknown tags are skipped. A line without '>'
// ends the reading, and what was gathered so far is kept. A block counts as a requested font only
// at its /FONT line, so one still open at the end of the text is not added.
HostRequest readRequest(const QString &text)
{
    HostRequest request;
    std::optional<EventFont> block;
    FontContainerPtr blockContainer;
    FontController &engine = FontController::sharedController();

    qsizetype pos = 0;
    const qsizetype length = text.size();
    while (pos < length) {
        // Line ends, blanks and tabs before a line are skipped.
        while (pos < length
               && (text[pos] == QLatin1Char('\n') || text[pos] == QLatin1Char('\r')
                   || text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t')))
            ++pos;
        if (pos >= length)
            break;
        qsizetype end = pos;
        while (end < length && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        pos = end;

        const qsizetype gt = line.indexOf(QLatin1Char('>'));
        if (gt < 0)
            break;
        // For a psName line holding Abc the first '>' is at 7 and the last '<' at 11: the tag is
        // the 6 characters from 1, the value the 3 from 8. A bare opening tag has its only '<' at
        // 0, before the '>', and gets an empty value.
        const QString tag = line.mid(1, std::max<qsizetype>(gt - 1, 0)).toString().toUpper();
        const qsizetype lastLt = line.lastIndexOf(QLatin1Char('<'));
        const QString value = lastLt > gt ? line.mid(gt + 1, lastLt - gt - 1).toString()
                                          : QString();

        if (tag == QLatin1String("CMD")) {
            // The first command with a value counts; later cmd lines cannot replace it.
            if (request.command.isEmpty() && !value.isEmpty())
                request.command = value.toUpper();
        } else if (tag == QLatin1String("TARGETPID")) {
            request.targetPid = value;
        } else if (tag == QLatin1String("TARGETAPP")) {
            request.targetApp = value;
        } else if (tag == QLatin1String("TARGETCLASS")) {
            request.targetClass = value;
        } else if (tag == QLatin1String("MUSTMATCHFONTTYPE")) {
            request.mustMatchFontType = value.trimmed().toLongLong() >= 1;
        } else if (tag == QLatin1String("ACTIVATE") && !block) {
            // Counts only outside a font block. Anything but 0 leaves activation on, an empty
            // value included.
            request.activates = value.trimmed() != QLatin1String("0");
        } else if (tag == QLatin1String("FONT")) {
            block = EventFont::emptyEventFont();
            blockContainer.reset();
        } else if (tag == QLatin1String("/FONT")) {
            if (!block)
                continue;
            // With a container id and a PostScript name the block means that face, and is dropped
            // if the container has no such face. Without a name it means the whole container. The
            // decision waits for the end of the block because the name may come before or after
            // the id.
            if (blockContainer) {
                if (!block->psName().isEmpty()) {
                    if (const FontPtr face = blockContainer->fontWithPsName(block->psName()))
                        request.designate(nullptr, face, *block);
                } else {
                    request.designate(blockContainer, nullptr, *block);
                }
            } else {
                request.requestedFonts.append(*block);
            }
            block.reset();
            blockContainer.reset();
        } else if (block && !value.isEmpty()) {
            if (tag == QLatin1String("PSNAME"))
                block->setPsName(value);
            else if (tag == QLatin1String("SYNCID"))
                block->setSyncID(value);
            else if (tag == QLatin1String("TYPE"))
                block->setTypeName(value);
            else if (tag == QLatin1String("FAMILYNAME"))
                block->setFamilyName(value);
            else if (tag == QLatin1String("STYLENAME"))
                block->setStyleName(value);
            else if (tag == QLatin1String("PATH")) {
                // A path designates its container at once, with the block as filled up to this
                // line. The block itself goes on and can still end in requestedFonts.
                if (const FontContainerPtr container = engine.containerForPath(value))
                    request.designate(container, nullptr, *block);
            } else if (tag == QLatin1String("CONTAINERID"))
                blockContainer = containerForContainerIdText(value);
        }
    }
    return request;
}

// The face the font request would activate for the requested font, if any.
FontPtr pickFor(const EventFont &font, bool typeMatchingRequired)
{
    // A face of the right type comes before other matches, and the first in the list is taken.
    // When type matching is required, a font whose matches are all of another type gets no pick.
    const FontList matching = font.matchingFonts();
    const FontList typeMatching = font.typematchingFontsFromMatchingFonts(matching);
    if (!typeMatching.isEmpty())
        return typeMatching.first();
    if (!typeMatchingRequired && !matching.isEmpty())
        return matching.first();
    return nullptr;
}

// Activates what a host asked for, recording it among the plug-in requests of the host's
// application; with nothing to activate the host is unblocked after half a second.
void startRequestedActivation(const HostRequest &request, const ActivationObjectList &activationList)
{
    // The timer's lambda takes its own copy of this map along, since it fires after this call has
    // returned. It runs through the application's event loop.
    const QVariantMap pluginInfo = request.pluginInfo();
    if (activationList.isEmpty()) {
        QTimer::singleShot(500, qApp, [pluginInfo] { FontController::_stopBlockingPlugin(pluginInfo); });
        return;
    }
    const QString path = pathOfRunningApplicationWithPid(request.targetPid, request.targetApp);
    // Recording needs a path, because applicationDidTerminate looks requests up by the path of the
    // program that ended. When none is found the activation still goes ahead, unrecorded.
    if (!path.isEmpty())
        HostActivation::addFontRequestForPath(path, activationList, true);
    FontController::sharedController().activateContainers(activationList, pluginInfo);
}

// Keeps a fixed order: choose and fetch, write the reply, start the activation, return. The
// request comes by reference that can be changed because its fonts are sorted in place, so the
// reply lists them in that order and not in the host's.
QString fontRequestReply(HostRequest &request)
{
    FontController &engine = FontController::sharedController();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    std::stable_sort(request.requestedFonts.begin(), request.requestedFonts.end(),
                     [](const EventFont &a, const EventFont &b) {
                         return a.caseInsensitiveCompare(b) < 0;
                     });
    QString reply = QStringLiteral("<cmd>fontRequestReply</cmd>\n") + protocolVersionLine();
    // The same test the buy request passes: no connected server hides the store, and the user
    // did not turn it off.
    const bool showFontStore = ServerListener::sharedController()._showFontStore()
                               && defaults.boolForKey(QStringLiteral("showStore"));
    reply += QStringLiteral("<canSearchFontsInStore>%1</canSearchFontsInStore>\n")
                 .arg(showFontStore ? 1 : 0);

    // Has three cases. Unset means that no activation is started and the host is not unblocked
    // from here. An empty list means there was nothing left to activate, and the host is unblocked
    // after the delay. A filled list is activated.
    std::optional<ActivationObjectList> toActivate;
    if (defaults.boolForKey(QStringLiteral("plugInsActivateAutomatically"))) {
        bool someFontHasNoPick = false;
        ActivationObjectList activationList;
        ActivationObjectList toFetch;
        // Takes one pick per font. Of three fonts, one active, one inactive with its file here and
        // one unknown, the first is passed over, the second goes on the list and the third makes
        // showWindow 1.
        for (const EventFont &font : std::as_const(request.requestedFonts)) {
            const FontPtr pick = pickFor(font, request.typeMatchingRequired());
            if (!pick) {
                someFontHasNoPick = true;
                continue;
            }
            if (pick->isActive())
                continue;
            if (pick->isNotDownloadedFromServer())
                toFetch.append(ActivationObject(pick));
            else if (!activationList.contains(ActivationObject(pick)))
                activationList.append(ActivationObject(pick));
        }
        // Server fonts whose files are not here yet come first; one that does not come leaves
        // its font without a pick.
        if (request.activates && !toFetch.isEmpty()) {
            for (const std::optional<ActivationObject> &fetched : fetchedForHost(toFetch)) {
                if (!fetched)
                    someFontHasNoPick = true;
                else if (!HostActivation::containerOf(*fetched)->isActive() && !activationList.contains(*fetched))
                    activationList.append(*fetched);
            }
        }
        // A state refresh must not undo what the user just deactivated: only opening a
        // document activates.
        if (request.activates)
            toActivate = activationList;
        reply += QStringLiteral("\t<showWindow>%1</showWindow>\n").arg(someFontHasNoPick ? 1 : 0);
    } else {
        reply += QStringLiteral("\t<showWindow>1</showWindow>\n");
    }

    for (const EventFont &font : std::as_const(request.requestedFonts)) {
        // Matched anew rather than taken from the loop above, which does not run when automatic
        // activation is off and may have been followed by a fetch.
        const FontList matching = font.matchingFonts();
        const FontList typeMatching = font.typematchingFontsFromMatchingFonts(matching);
        reply += QStringLiteral("\t<font>\n");
        reply += QStringLiteral("\t\t<type>%1</type>\n").arg(escaped(font.typeName()));
        reply += QStringLiteral("\t\t<psName>%1</psName>\n").arg(escaped(font.psName()));
        reply += QStringLiteral("\t\t<syncID>%1</syncID>\n").arg(escaped(font.syncID()));
        reply += QStringLiteral("\t\t<styleName>%1</styleName>\n").arg(escaped(font.styleName()));
        reply += QStringLiteral("\t\t<familyName>%1</familyName>\n")
                     .arg(escaped(font.familyName()));
        reply += QStringLiteral("\t\t<count>%1</count>\n").arg(matching.size());
        // State and container id describe the first match only, while count covers all of them;
        // the type-matching values below work the same way. pickFor takes the first face too, so
        // these lines describe the faces it would choose from.
        reply += QStringLiteral("\t\t<isActive>%1</isActive>\n")
                     .arg(!matching.isEmpty() && matching.first()->isActive() ? 1 : 0);
        if (!matching.isEmpty())
            reply += QStringLiteral("\t\t<containerID>%1</containerID>\n")
                         .arg(escaped(engine._containerIdForFont(*matching.first())));
        reply += QStringLiteral("\t\t<typeMatchingCount>%1</typeMatchingCount>\n")
                     .arg(typeMatching.size());
        reply += QStringLiteral("\t\t<isTypeMatchingActive>%1</isTypeMatchingActive>\n")
                     .arg(!typeMatching.isEmpty() && typeMatching.first()->isActive() ? 1 : 0);
        if (!typeMatching.isEmpty())
            reply += QStringLiteral("\t\t<typeMatchingContainerID>%1</typeMatchingContainerID>\n")
                         .arg(escaped(engine._containerIdForFont(*typeMatching.first())));
        for (const FontPtr &face : matching) {
            reply += QStringLiteral("\t\t<fontInfo>\n");
            reply += QStringLiteral("\t\t\t<containerID>%1</containerID>\n")
                         .arg(escaped(engine._containerIdForFont(*face)));
            reply += QStringLiteral("\t\t\t<description>\"%1\", %2 - %3</description>\n")
                         .arg(escaped(face->fullName()), escaped(face->formatNameShort()),
                              escaped(locationOfFont(*face)));
            reply += QStringLiteral("\t\t</fontInfo>\n");
        }
        reply += QStringLiteral("\t</font>\n");
    }
    // The reply tells the states the request found: started before, the activation's thread
    // would race the reply, which then said "active" or not by chance. The host hears of
    // the activation from the change notice.
    if (toActivate)
        startRequestedActivation(request, *toActivate);
    return reply + QStringLiteral("</cmd>\n");
}

QString activationRequestReply(const HostRequest &request)
{
    ActivationObjectList wanted;
    // Skips only what is active, while deactivationRequestReply skips only what is inactive. An
    // object in a state between the two would be handled by both.
    for (const DesignatedObject &designated : request.designatedObjects) {
        if (designated.stateForContainerActivity() == ContainerActivityStateActive)
            continue;
        const ActivationObject object = designated.activationObject();
        if (HostActivation::containerOf(object) && !wanted.contains(object))
            wanted.append(object);
    }
    // A font named only by its PostScript name (the dialog's "Activate All" for a font whose
    // container it was never told) is found as the font request finds it.
    for (const EventFont &font : request.requestedFonts) {
        const FontPtr pick = pickFor(font, request.typeMatchingRequired());
        if (pick && !pick->isActive() && pick->container() && !wanted.contains(ActivationObject(pick)))
            wanted.append(ActivationObject(pick));
    }
    // Those on a server whose files are not here yet are fetched first, one run per server.
    ActivationObjectList activationList;
    for (const std::optional<ActivationObject> &object : fetchedForHost(wanted))
        if (object && !activationList.contains(*object))
            activationList.append(*object);
    QString reply = QStringLiteral("<cmd>activationRequestReply</cmd>\n");
    // Decided after the fetch: if nothing usable came and nothing else was wanted, the host is
    // told 0 and is not left expecting progress from an activation that never starts.
    if (!activationList.isEmpty()) {
        reply += QStringLiteral("<startingActivationProgress>1</startingActivationProgress>\n");
        FontController::sharedController().activateContainers(activationList,
                                                              request.pluginInfo());
        const QString path = pathOfRunningApplicationWithPid(request.targetPid, request.targetApp);
        if (!path.isEmpty())
            HostActivation::addFontRequestForPath(path, activationList, true);
    } else {
        reply += QStringLiteral("<startingActivationProgress>0</startingActivationProgress>\n");
    }
    return reply + QStringLiteral("</cmd>\n");
}

// Acts on designated objects only. Fonts given by name alone are left as they are, and the reply
// is the same whether or not something was deactivated.
QString deactivationRequestReply(const HostRequest &request)
{
    ActivationObjectList active;
    for (const DesignatedObject &designated : request.designatedObjects)
        if (designated.stateForContainerActivity() != ContainerActivityStateInactive)
            active.append(designated.activationObject());
    if (!active.isEmpty())
        FontController::sharedController().deactivateContainers(active, true, false);
    return QStringLiteral("<cmd>deactivationRequestReply</cmd>\n</cmd>\n");
}

QString deactivationCheckRequestReply()
{
    // The page-layout server plug-in that would need it does not exist on this system.
    const bool required = false;
    return QStringLiteral("<cmd>deactivationCheckRequestReply</cmd>\n") + protocolVersionLine()
           + QStringLiteral("<isdeactivationRequired>%1</isdeactivationRequired>\n")
                 .arg(required ? 1 : 0)
           + QStringLiteral("</cmd>\n");
}

QString showRequestReply(const HostRequest &request)
{
    QString reply = QStringLiteral("<cmd>showRequestReply</cmd>\n") + protocolVersionLine();
    // Only faces are echoed, each with count 1, as a designated face stands for itself. A
    // designated whole container appears neither in the reply nor among the fonts to show.
    for (const DesignatedObject &designated : request.designatedObjects) {
        if (!designated.font)
            continue;
        reply += QStringLiteral("\t<font>\n\t\t<count>1</count>\n");
        reply += QStringLiteral("\t\t<type>%1</type>\n").arg(escaped(designated.eventFont.typeName()));
        reply += QStringLiteral("\t\t<psName>%1</psName>\n")
                     .arg(escaped(designated.eventFont.psName()));
        reply += QStringLiteral("\t\t<syncID>%1</syncID>\n")
                     .arg(escaped(designated.eventFont.syncID()));
        reply += QStringLiteral("\t</font>\n");
    }
    FontList collected;
    for (const DesignatedObject &designated : request.designatedObjects) {
        if (designated.font)
            collected.append(designated.font);
    }
    for (const EventFont &font : request.requestedFonts) {
        FontList faces = font.matchingFonts();
        if (request.typeMatchingRequired())
            faces = font.typematchingFontsFromMatchingFonts(faces);
        collected += faces;
        reply += QStringLiteral("\t<font>\n");
        reply += QStringLiteral("\t\t<count>%1</count>\n").arg(faces.size());
        reply += QStringLiteral("\t\t<type>%1</type>\n").arg(escaped(font.typeName()));
        reply += QStringLiteral("\t\t<psName>%1</psName>\n").arg(escaped(font.psName()));
        reply += QStringLiteral("\t\t<syncID>%1</syncID>\n").arg(escaped(font.syncID()));
        reply += QStringLiteral("\t</font>\n");
    }
    if (!collected.isEmpty()) {
        std::function<bool(const FontList &)> show;
        {
            std::lock_guard guard(showFontsHandlerLock);
            show = showFontsHandler;
        }
        // A missing handler and one that answers false are treated alike: a line is logged, and
        // the reply is the same as after success.
        if (!show || !show(collected))
            qInfo().noquote() << "Show request not handled: no main window to show"
                              << collected.size() << "fonts";
    }
    return reply + QStringLiteral("</cmd>\n");
}

// Looks at the first requested font only. A block settled by its container id is not among the
// requested fonts, so alone it gives no name and handled stays 0. A handler that answers false
// also gives 0, without the log line.
QString buyRequestReply(const HostRequest &request)
{
    const QString psName =
        request.requestedFonts.isEmpty() ? QString() : request.requestedFonts.first().psName();
    bool handled = false;
    if (!psName.isEmpty()) {
        std::function<bool(const QString &)> buy;
        {
            std::lock_guard guard(showFontsHandlerLock);
            buy = buyFontHandler;
        }
        handled = buy && buy(psName);
        if (!buy)
            qInfo().noquote() << "Buy request not handled: no font store for" << psName;
    }
    return QStringLiteral("<cmd>buyRequestReply</cmd>\n\t<handled>%1</handled>\n").arg(handled ? 1 : 0)
           + protocolVersionLine() + QStringLiteral("</cmd>\n");
}

} // namespace

void FontController::setShowFontsHandler(std::function<bool(const FontList &)> handler)
{
    std::lock_guard guard(showFontsHandlerLock);
    showFontsHandler = std::move(handler);
}

void FontController::setServerDownloadHandler(ServerDownloadHandler handler)
{
    std::lock_guard guard(showFontsHandlerLock);
    serverDownloadHandler = std::move(handler);
}

void FontController::setBuyFontHandler(std::function<bool(const QString &)> handler)
{
    std::lock_guard guard(showFontsHandlerLock);
    buyFontHandler = std::move(handler);
}

// Writes the form that containerForContainerIdText reads back: container 12 of the server database
// abc gives "12 abc", a library container just "12". A face without a container falls back on the
// id it keeps itself.
QString FontController::_containerIdForFont(const Font &font)
{
    const FontContainerPtr container = font.container();
    const quint64 id = container ? container->containerID() : font.containerID();
    if (container && container->isOnServer())
        return QStringLiteral("%1 %2").arg(id).arg(container->databaseIdentifier());
    return QString::number(id);
}

// The text is parsed once and its command picks one reply function. readRequest put the command in
// capitals, so the comparisons are in capitals too. An unknown or absent command gives a null
// string, and so does a font request without fonts to match.
QString FontController::handleRequestFromPlugin(const QString &text,
                                                std::optional<qint64> callerPid)
{
    HostRequest request = readRequest(text);
    // Any program may write any process id into its text: the font requests it records are
    // filed under the program that really asked.
    if (callerPid)
        request.targetPid = *callerPid > 0 ? QString::number(*callerPid) : QString();
    // Runs before the command is looked at, so even a request that gets no reply can add a target.
    // Both codes must be exactly 4 characters long.
    if (request.targetApp.size() == 4 && request.targetClass.size() == 4)
        AppleEventsController::sharedController().addTarget(request.targetApp,
                                                            request.targetClass);
    const QString &command = request.command;
    if (command == QLatin1String("DEACTIVATIONCHECKREQUEST"))
        return deactivationCheckRequestReply();
    if (command == QLatin1String("SHOWREQUEST"))
        return showRequestReply(request);
    if (command == QLatin1String("BUYREQUEST"))
        return buyRequestReply(request);
    if (command == QLatin1String("FONTREQUEST"))
        return request.requestedFonts.isEmpty() ? QString() : fontRequestReply(request);
    if (command == QLatin1String("ACTIVATIONREQUEST"))
        return activationRequestReply(request);
    if (command == QLatin1String("DEACTIVATIONREQUEST"))
        return deactivationRequestReply(request);
    return QString();
}

