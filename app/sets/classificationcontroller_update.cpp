// Removing custom classification entries and the auto-classification from the store.

#include "sets/classificationcontroller.h"

#include "library/engineaccess.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "additions/textencodings.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "sets/smartgroupcontroller.h"
#include "library/sqlbatch.h"
#include "additions/corecontroller.h"
#include "additions/userdefaults.h"

#include "additions/redirectrule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr int kStoreRequestClassification = 402;
// Ten minutes, in the milliseconds that setTransferTimeout() takes.
constexpr int kRequestTimeoutMs = 600 * 1000;
// The border between the two id ranges: custom ids start at 10000, because reload() never sets a
// counter below 9999.
constexpr int kLastVelmoraId = 9999;

// The result also indexes m_velmora and m_custom. Type 0 gives -1 and type -1 gives -2, so callers
// must rule those out or split -1 into the three types first.
int kindForType(int type)
{
    return type - 1; // Font::TagUsages, TagThemes, TagCategories
}

// The same key is used twice in a reply: at the top level for the list of entries, and inside each
// font for the text with its ids.
QString replyKeyForType(int type)
{
    switch (type) {
    case 1: return QStringLiteral("usages");
    case 2: return QStringLiteral("themes");
    case 3: return QStringLiteral("categories");
    default: return QString();
    }
}

// The default branch serves type 3; removeCustomEntry() has turned away other types before it
// asks.
QString removalQuestionForType(int type)
{
    switch (type) {
    case 1:
        return localizedString("You are about to delete a custom usage which is currently "
                               "assigned to one or more fonts. Do you really want to delete it?");
    case 2:
        return localizedString("You are about to delete a custom theme which is currently "
                               "assigned to one or more fonts. Do you really want to delete it?");
    default:
        return localizedString("You are about to delete a custom category which is currently "
                               "assigned to one or more fonts. Do you really want to delete it?");
    }
}

// An empty batch counts as success and starts no transaction, which happens when no face had
// anything to write.
bool runFaceUpdates(const QString &batch)
{
    if (batch.isEmpty())
        return true;
    return DBController::sharedController().executeSqlQueryByAddingTransaction(batch);
}

} // namespace

QString ClassificationController::notificationNameForClassificationType(int type)
{
    switch (type) {
    case 1: return QStringLiteral("usagesCommentChanged");
    case 2: return QStringLiteral("themesCommentChanged");
    case 3: return QStringLiteral("categoriesChanged");
    default: return QString();
    }
}

// Smart sets are refreshed before the notification goes out, and only if one has a rule on this
// criterion: 1000 for type 1, 1001 for type 2, 1002 for type 3. The sender travels along so that
// an observer can recognise its own change and skip it; without a sender the notification carries
// an empty variant.
void ClassificationController::refreshOtherWindowsWithClassificationType(int type, QObject *sender)
{
    const QString name = notificationNameForClassificationType(type);
    if (name.isEmpty())
        return;
    SmartGroupController &smart = SmartGroupController::sharedController();
    if (smart.existsSmartGroupWithRule(999 + type))
        smart.refreshSmartGroups();
    NotificationCenter::defaultCenter().postNotification(
        name, sender ? QVariant::fromValue(sender) : QVariant());
}

// Works from the faces inwards: tags are taken off the faces first, then the row, the list entry
// and the smart set rules go, and the notification comes last, when nothing refers to the id any
// more. Declining the question leaves everything as it was.
bool ClassificationController::removeCustomEntry(const ClassificationEntry &entry, int type,
                                                 QObject *sender)
{
    if (kindForType(type) < 0 || kindForType(type) > 2)
        return false;
    const int kind = kindForType(type);
    // An entry without an id reads as 0 and is refused by the test below.
    const int id = int(entry.value(QStringLiteral("id")).toUInt());
    if (id <= kLastVelmoraId)
        return false; // only the user's own entries can be removed
    const FontList fonts = EngineAccess::current().allFonts();
    bool assigned = false;
    for (const FontPtr &font : fonts)
        if (font && font->isClassifiedWithNumber(kind, id)) {
            // One carrying face is enough to make the question necessary.
            assigned = true;
            break;
        }
    if (assigned) {
        const int answer = Prompt::current().alert(
            localizedString("Warning"), removalQuestionForType(type),
            {localizedString("Don't Delete"), localizedString("Delete")});
        // The answer is the button's position: 0 is "Don't Delete", 1 is "Delete". Any other value
        // also keeps the entry.
        if (answer != 1)
            return false;
        // The faces collect their SQL in one text, so that all of them are updated in a single
        // transaction instead of one each.
        QString batch;
        for (const FontPtr &font : fonts)
            if (font)
                font->setIsTagged(kind, false, id, &batch);
        runFaceUpdates(batch);
    }
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?;")
            .arg(sqlTaggingTableNameForClassificationType(type),
                 sqlTaggingValueColumnNameForClassificationType(type)),
        {qint64(id)});
    // The id was copied out at the start and entry is not read from here on, so the caller may
    // even pass a reference to an element of this list.
    m_custom[kind].removeIf([id](const ClassificationEntry &e) {
        return int(e.value(QStringLiteral("id")).toUInt()) == id;
    });
    // Must come before the refresh below, so that the smart sets are evaluated without the removed
    // id.
    SmartGroupController::sharedController().removeTaggingId(id, 999 + type);
    refreshOtherWindowsWithClassificationType(type, sender);
    return true;
}

QString ClassificationController::classificationRequestBody(const FontList &fonts, int type)
{
    // Type 2 gives the flags 0, 1, 0, and -1 gives 1, 1, 1.
    const auto flag = [type](int t) { return type == -1 || type == t ? 1 : 0; };
    // All values go in with one arg() call, which replaces the markers in a single pass; a percent
    // sign inside the store's addition is therefore not taken for a marker.
    QString body = QStringLiteral("request=%1%2&data[listUsages]=%3&data[listThemes]=%4"
                                  "&data[listCategories]=%5")
                       .arg(QString::number(kStoreRequestClassification),
                            CoreController::sharedController().storeAdditionalURL(),
                            QString::number(flag(1)), QString::number(flag(2)),
                            QString::number(flag(3)));
    QStringList names;
    QSet<QString> seen;
    for (const FontPtr &font : fonts) {
        // Faces sharing a PostScript name are asked about once; processReply() later finds each of
        // them by that name. Faces without a name are left out, since nothing in the reply could
        // be matched to them.
        if (!font || font->psName().isEmpty() || seen.contains(font->psName()))
            continue;
        seen.insert(font->psName());
        names.append(font->psName());
    }
    // The names are joined first and escaped as a whole, so the commas are escaped too:
    // "Foo-Bold,Foo" is sent as "Foo%2DBold%2CFoo". The result is plain ASCII, so the later code
    // page conversion leaves it unchanged. Without names the parameter is omitted.
    if (!names.isEmpty()) {
        // Only ASCII letters and digits stay as they are.
        const QByteArray escaped =
            QUrl::toPercentEncoding(names.join(QLatin1Char(',')), QByteArray(), "-._~");
        body += QStringLiteral("&data[fonts]=") + QString::fromLatin1(escaped);
    }
    return body;
}

// Starts a request and returns at once; connectionFinished() applies the reply. A non-zero
// m_runningType marks the session as busy until closeProgress(), so it is set only after the
// checks that can still return early.
void ClassificationController::updateClassificationForFonts(const FontList &fonts, int type)
{
    if (m_runningType != 0) {
        Prompt::current().alert(localizedString("Error"),
                                localizedString("Fonts cannot be classified at the moment because "
                                                "an auto-classification session is already in "
                                                "progress"),
                                {localizedString("OK")});
        return;
    }
    if (type != -1 && (type < 1 || type > 3))
        return;
    const QUrl url(CoreController::sharedController().storeURL());
    // A text without a scheme can still be a valid relative QUrl, so the scheme is tested as well.
    if (!url.isValid() || url.scheme().isEmpty()) {
        Prompt::current().alert(
            localizedString("Error"),
            localizedString("It is not possible to retrieve Classification information from the "
                            "Velmora server at the current time. Please try again later.\n\n%1")
                .arg(localizedString("No store address is configured.")),
            {localizedString("OK")});
        return;
    }
    m_runningType = type;
    // The faces are kept until the reply arrives, so the tags go to the faces that were asked
    // about, whatever the user selects meanwhile.
    m_fontsToClassify = fonts;
    m_received.clear();

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kRequestTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      CoreController::sharedController().userAgent());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    RedirectRule::prepare(request);
    const QByteArray body = TextEncodings::encodeCodePage(classificationRequestBody(fonts, type), 1250);

    // Made on first use and then kept for later updates; as a child of the controller it is
    // deleted with it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_reply = m_network->post(request, body);
    // The body carries the store's sign-in key when a customer is signed in.
    RedirectRule::guard(m_reply, !CoreController::sharedController().storeSignInKey().isEmpty());
    // Qt reports a total of -1 while the size of the reply is unknown, and that value is passed on
    // as it is.
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { emit classificationProgress(received, total); });
    // Each read empties the reply's buffer, so the parts have to be joined in m_received;
    // connectionFinished() adds what is left.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply)
            m_received += m_reply->readAll();
    });
    connect(m_reply, &QNetworkReply::finished, this, &ClassificationController::connectionFinished);
}

// Does nothing when no request is open, so classificationUpdateEnded is not emitted then either.
void ClassificationController::cancelProgress()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // abort() makes the reply emit finished. Clearing m_reply and disconnecting first keeps
    // connectionFinished() from running and showing an error for a cancellation the user asked
    // for.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    closeProgress();
}

// The common end of a finished, failed or cancelled update.
void ClassificationController::closeProgress()
{
    if (m_reply) {
        m_reply->disconnect(this);
        // Deletion is deferred because this can run inside the reply's own finished signal.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_received.clear();
    m_fontsToClassify.clear();
    // The state is cleared before the signal goes out, so a slot connected to it can start the
    // next update straight away.
    m_runningType = 0;
    emit classificationUpdateEnded();
}

void ClassificationController::connectionFinished()
{
    if (!m_reply)
        return;
    m_received += m_reply->readAll();
    // Only a failed conversation is an error: the reply's status code is not examined.
    const bool answered =
        m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A reply with status 404 or 500 passes this test and goes on to be parsed, while a host that
    // was not found has no status and ends here. A transfer cut off after its headers does have a
    // status, so cancellation and timeout are tested separately.
    if (!answered || m_reply->error() == QNetworkReply::OperationCanceledError
        || m_reply->error() == QNetworkReply::TimeoutError) {
        const QString reason = m_reply->errorString();
        Prompt::current().alert(
            localizedString("Error"),
            localizedString("It is not possible to retrieve Classification information from the "
                            "Velmora server at the current time. Please try again later.\n\n%1")
                .arg(reason),
            {localizedString("OK")});
        closeProgress();
        return;
    }
    emit classificationReplyArrived();
    const QByteArray raw = m_received;
    // Content that is not a dictionary gives an empty map; processReply() then finds no list and
    // shows the raw text instead.
    const QVariantMap reply = UserDefaults::propertyListFromData(raw).toMap();
    // Shared by the types being applied, so the face updates of a full update are written in one
    // transaction after the last type.
    QString batch;
    if (m_runningType == -1) {
        for (int type = 1; type <= 3; ++type)
            processReply(reply, raw, type, batch);
    } else {
        processReply(reply, raw, m_runningType, batch);
    }
    runFaceUpdates(batch);
    closeProgress();
}

// Brings the maker's entries in line with the store's list. Known entries keep their local id, so
// tags already on faces stay valid, and take over the new name; entries no longer listed
// disappear; new ones get the next local id. With 40 as the highest local id, a new maker id 77 is
// stored under 41.
void ClassificationController::_updateTaggingWithNewList(const QVariantList &list,
                                                         QHash<int, int> &velmoraIdToLocalId,
                                                         int type)
{
    ClassificationList &velmora = m_velmora[kindForType(type)];
    quint32 largest = 0;
    QHash<qint64, ClassificationEntry> known;
    for (const ClassificationEntry &entry : std::as_const(velmora)) {
        // Counted over the old entries, including those about to be dropped, so a new entry does
        // not inherit a dropped one's id and with it the tags of faces still carrying that id.
        largest = std::max(largest, entry.value(QStringLiteral("id")).toUInt());
        known.insert(entry.value(QStringLiteral("velmoraID")).toLongLong(), entry);
    }
    velmora.clear();
    QList<QVariantMap> fresh;
    for (const QVariant &item : list) {
        const QVariantMap incoming = item.toMap();
        const qint64 makerId = incoming.value(QStringLiteral("id")).toLongLong();
        const QString name = incoming.value(QStringLiteral("name")).toString();
        auto it = known.find(makerId);
        if (it != known.end()) {
            ClassificationEntry entry = it.value();
            entry.insert(QStringLiteral("name"), name);
            velmora.append(entry);
            known.erase(it); // a maker id listed twice makes one entry
        } else {
            fresh.append(incoming);
        }
    }
    // New entries come second, when the known ones are back in the list, so the duplicate test
    // sees both. It catches a new id listed twice as well as the second listing of a known one.
    for (const QVariantMap &incoming : std::as_const(fresh)) {
        const qint64 makerId = incoming.value(QStringLiteral("id")).toLongLong();
        bool duplicate = false;
        for (const ClassificationEntry &entry : std::as_const(velmora))
            duplicate = duplicate || entry.value(QStringLiteral("velmoraID")).toLongLong() == makerId;
        // An item whose id is missing or not a number reads as 0 and is skipped here.
        if (duplicate || makerId <= 0)
            continue;
        ++largest;
        velmora.append({{QStringLiteral("id"), largest},
                        {QStringLiteral("name"), incoming.value(QStringLiteral("name")).toString()},
                        {QStringLiteral("isVelmora"), true},
                        {QStringLiteral("velmoraID"), quint32(makerId)}});
    }

    SqlBatch rows;
    const QString table = sqlTaggingTableNameForClassificationType(type);
    const QString column = sqlTaggingValueColumnNameForClassificationType(type);
    // Clears the rows of entries that are no longer listed; custom rows have isVelmora = 0 and
    // stay.
    rows.add(QStringLiteral("DELETE FROM %1 WHERE isVelmora = 1;").arg(table));
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1 (%2, isVelmora, velmoraID, "
                                          "sorting, name) VALUES (?, 1, ?, 0, ?);")
                               .arg(table, column);
    for (const ClassificationEntry &entry : std::as_const(velmora)) {
        const quint32 local = entry.value(QStringLiteral("id")).toUInt();
        const quint32 maker = entry.value(QStringLiteral("velmoraID")).toUInt();
        rows.add(insert, {qint64(local), qint64(maker), entry.value(QStringLiteral("name"))});
        // Lets processReply() translate the store's ids into the ones faces carry.
        velmoraIdToLocalId.insert(int(maker), int(local));
    }
    rows.run(DBController::sharedController());
    sortList(velmora);
}

void ClassificationController::processReply(const QVariantMap &reply, const QByteArray &raw,
                                            int type, QString &batch)
{
    const QVariantList list = reply.value(replyKeyForType(type)).toList();
    // Returning here also protects the stored entries: an empty list passed on would remove the
    // maker's entries of this type from memory and database.
    if (list.isEmpty()) {
        Prompt::current().alert(QStringLiteral("Warning"),
                                QStringLiteral("No classification info found:\n\n%1")
                                    .arg(TextEncodings::decodeCodePage(raw, 1250)),
                                {QStringLiteral("OK")});
        return;
    }
    QHash<int, int> velmoraIdToLocalId;
    _updateTaggingWithNewList(list, velmoraIdToLocalId, type);

    QHash<QString, QList<int>> tagsByName;
    const QString key = replyKeyForType(type);
    for (const QVariant &item : reply.value(QStringLiteral("fonts")).toList()) {
        const QVariantMap font = item.toMap();
        const QString psName = font.value(QStringLiteral("postScriptName")).toString();
        if (psName.isEmpty())
            continue;
        QList<int> local;
        // The ids come as one text parted by spaces. With 3 stored as 5 and 17 as 9, "3 17 3"
        // gives 5 and 9: repeats are dropped, and so are ids that are not in the list.
        for (const QString &token : font.value(key).toString().split(QLatin1Char(' '))) {
            const auto it = velmoraIdToLocalId.constFind(token.toInt());
            if (it != velmoraIdToLocalId.constEnd() && !local.contains(it.value()))
                local.append(it.value());
        }
        // A font without a recognised id gets no record, so its faces keep the tags they have.
        if (!local.isEmpty())
            tagsByName.insert(psName, local);
    }
    for (const FontPtr &font : std::as_const(m_fontsToClassify)) {
        if (!font)
            continue;
        const auto it = tagsByName.constFind(font->psName());
        // The numbers handed over are local ids, already translated above.
        if (it != tagsByName.constEnd())
            font->setIsTaggedWithVelmoraNumbers(kindForType(type), it.value(), true, &batch);
    }
    // The faces in memory carry their new tags by now, which is what the tagging model reads when
    // it is notified. With no sender given, no model takes the change for its own.
    refreshOtherWindowsWithClassificationType(type, nullptr);
}
