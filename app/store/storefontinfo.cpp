/*
 * Opens info windows for font weights and fills them from the store. The manager keeps the open
 * windows and the last used frame; a window controller holds a list of weights and a position in
 * it. Showing a weight clears the old contents and starts a chain in which one reply's handler
 * sends the next request: description, licence, character map index, then the first picture. Text
 * requests share m_loader and the picture has m_imageLoader; moving to another weight abandons
 * both, so late replies don't land on the wrong weight. Views follow through signals and read the
 * state back.
 */
#include "store/storefontinfo.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "store/storerequest.h"
#include "store/storeresultmodel.h"
#include "store/storesession.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

namespace {

StoreFontInfoController *s_shared = nullptr;

const QString kFrameKey = QStringLiteral("storeInfoWindowFrame");

// Gives an empty string for a missing key or a value with no text form, such as a map; a number
// comes out as its digits, 42 as "42".
QString text(const QVariantMap &infos, const char *key)
{
    const QVariant value = infos.value(QLatin1String(key));
    return value.canConvert<QString>() ? value.toString() : QString();
}

// Names of the character maps' platforms, encodings and pages, by the store's numbers.
struct CharacterNames
{
    QHash<QString, QString> platforms;
    // Keyed by platform, then by encoding, as an encoding number has no meaning alone: "1" is
    // Unicode 1.1 under platform "0" but Japanese under "1".
    QHash<QString, QHash<QString, QString>> encodings;
    QHash<QString, QString> pages;
};

const CharacterNames &characterNames()
{
    static const CharacterNames names = [] {
        CharacterNames n;
        n.platforms = {{"0", "Unicode"}, {"1", "Macintosh"}, {"2", "ISO"}, {"3", "Windows"}};
        n.encodings = {
            {"0", {{"0", "Unicode 1.0"}, {"1", "Unicode 1.1"}, {"2", "ISO 10646"}, {"3", "Unicode 2.0 BMP"},
                   {"4", "Unicode 2.0 Full"}, {"5", "Variation Sequences"}, {"6", "Unicode Full"}}},
            {"1", {{"0", "Roman"}, {"1", "Japanese"}, {"2", "Traditional Chinese"}, {"3", "Korean"},
                   {"4", "Arabic"}, {"5", "Hebrew"}, {"6", "Greek"}, {"7", "Russian"}, {"29", "Central European"}}},
            {"2", {{"0", "ASCII"}, {"1", "ISO 10646"}, {"2", "ISO 8859-1"}}},
            {"3", {{"0", "Symbol"}, {"1", "Unicode BMP"}, {"2", "Shift JIS"}, {"3", "PRC"}, {"4", "Big5"},
                   {"5", "Wansung"}, {"6", "Johab"}, {"10", "Unicode Full"}}},
        };
        n.pages = {{"0", "Basic Latin"}, {"1", "Latin-1 Supplement"}, {"2", "Latin Extended-A"},
                   {"3", "Latin Extended-B"}, {"4", "Greek and Coptic"}, {"5", "Cyrillic"},
                   {"6", "General Punctuation"}, {"7", "Currency Symbols"}, {"8", "Letterlike Symbols"},
                   {"9", "Mathematical Operators"}, {"10", "Alphabetic Presentation Forms"}};
        return n;
    }();
    return names;
}

QString nameOr(const QString &name)
{
    return name.isEmpty() ? localizedString("Not Available") : localizedString(name.toUtf8().constData(), "LocalizableSpecial");
}

QString id(const QVariantMap &entry)
{
    const QVariant value = entry.value(QStringLiteral("id"));
    return value.canConvert<QString>() ? value.toString() : QString();
}

// Only the store's own kinds of address are fetched.
bool fetchable(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
           && !url.host().isEmpty();
}

} // namespace

// --- One window ---

// Under its owner: the owner's end takes the window's requests and their network threads
// with it, never leaving them to run on as the program ends.
StoreFontInfoWindowController::StoreFontInfoWindowController(StoreFontInfoController *owner, const QRect &frame)
    : QObject(owner), m_owner(owner), m_frame(frame)
{
}

// Doesn't tell the owner. When the manager is deleted, its child windows are destroyed after its
// own members, so m_controllers is already gone by then.
StoreFontInfoWindowController::~StoreFontInfoWindowController()
{
    cancelLoaders();
}

// Null until a weight has been shown, and briefly while a new list is taken over. The pointer goes
// into m_weights, so it must not be kept past the next showInfosForWeights().
const QVariantMap *StoreFontInfoWindowController::currentWeight() const
{
    return m_hasCurrent && m_position >= 0 && m_position < m_weights.size() ? &m_weights[m_position] : nullptr;
}

void StoreFontInfoWindowController::showInfosForWeights(const QList<QVariantMap> &weights, const QString &tab)
{
    if (weights.isEmpty())
        return;
    m_weights = weights;
    m_position = 0;
    // Makes currentWeight() null during setTab(), so a slot on tabChanged can't take the new
    // weight for one whose loading has begun.
    m_hasCurrent = false;
    setTab(tab);
    showInfoForCurrentWeight();
}

void StoreFontInfoWindowController::nextWeight()
{
    if (!canGoNext())
        return;
    ++m_position;
    showInfoForCurrentWeight();
}

void StoreFontInfoWindowController::previousWeight()
{
    if (!canGoPrevious())
        return;
    --m_position;
    showInfoForCurrentWeight();
}

void StoreFontInfoWindowController::selectWeight(int position)
{
    // Picking the weight already on show is ignored; going on would throw away its loaded texts
    // and request them again.
    if (position < 0 || position >= m_weights.size() || (m_hasCurrent && position == m_position))
        return;
    m_position = position;
    showInfoForCurrentWeight();
}

void StoreFontInfoWindowController::setTab(const QString &tab)
{
    static const QStringList tabs = {"summary", "license", "characters"};
    if (!tabs.contains(tab) || tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void StoreFontInfoWindowController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void StoreFontInfoWindowController::cancelLoaders()
{
    for (QPointer<StoreConnection> *loader : {&m_loader, &m_imageLoader})
        if (*loader) {
            (*loader)->abandon();
            (*loader)->deleteLater();
            *loader = nullptr;
        }
}

StoreConnection *StoreFontInfoWindowController::startText(
    const StoreRequest::Form &form, void (StoreFontInfoWindowController::*handler)(const StoreConnection::Result &))
{
    StoreConnection *connection = StoreConnection::send(form, this, StoreConnection::Options{});
    connect(connection, &StoreConnection::finished, this,
            [this, connection, handler](const StoreConnection::Result &result) {
                connection->deleteLater();
                // Done before the handler runs, because the handler stores the chain's next
                // connection in m_loader and clearing it afterwards would lose that one.
                if (m_loader == connection)
                    m_loader = nullptr;
                (this->*handler)(result);
            });
    return connection;
}

void StoreFontInfoWindowController::showInfoForCurrentWeight()
{
    m_hasCurrent = true;
    m_rows.clear();
    m_license.clear();
    m_root.removeAllItems();
    m_selectedMap = nullptr;
    m_image = QImage();
    // Sent after the fields are reset, so a slot reading several of them finds no mix of the old
    // weight and the new.
    emit weightChanged();
    emit summaryChanged();
    emit licenseChanged();
    emit characterMapsChanged();
    emit imageChanged();
    cancelLoaders();
    setBusy(true);
    // A weight without an identifier has nothing to ask for.
    const QString weightId = text(*currentWeight(), "id");
    if (weightId.isEmpty())
        return;
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::WeightInformation;
    form.values = {weightId};
    m_loader = startText(form, &StoreFontInfoWindowController::descriptionDidLoad);
}

// Runs for a failed request too: info is then empty, the Description row is missing, the other
// rows come from the weight and the session, and the chain goes on to the licence.
void StoreFontInfoWindowController::descriptionDidLoad(const StoreConnection::Result &result)
{
    const QVariantMap &weight = *currentWeight();
    std::optional<QVariantMap> reply;
    if (result.ok)
        reply = StoreReply::parse(result.data);
    const QVariantMap info = reply ? reply->value(QStringLiteral("weightinfo")).toMap() : QVariantMap();

    m_rows.clear();
    const auto add = [this](const char *title, const QString &content) {
        if (!content.isEmpty())
            m_rows.append({localizedString(title), content});
    };
    add("PostScript Name", text(weight, "psname"));
    add("Format", text(weight, "formatextended"));
    const QStringList features = weight.value(QStringLiteral("cf")).toStringList();
    if (!features.value(0).isEmpty())
        add("Character Set Features", features.join(QStringLiteral(", ")));
    add("Designer", text(weight, "designer"));
    add("Description", text(info, "desc"));
    add("Material number", text(weight, "materialnr"));
    const QString price = text(weight, "priceWithVat");
    const QString currency = StoreSession::sharedSession().currency();
    // A price of 49.00 with currency EUR reads "49.00 EUR"; without a currency the price stands
    // alone.
    if (!price.isEmpty())
        add("Price", currency.isEmpty() ? price : price + QLatin1Char(' ') + currency);
    emit summaryChanged();

    cancelLoaders();
    const QString license = text(weight, "license");
    const QString material = text(weight, "materialnr");
    const QString weightId = text(weight, "id");
    // The licence request needs these three values. With one missing it isn't sent, and
    // finishWeight() is called directly so the chain still goes on.
    if (license.isEmpty() || material.isEmpty() || weightId.isEmpty()) {
        m_license = localizedString("Not Available");
        emit licenseChanged();
        finishWeight();
        return;
    }
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::LicenceText;
    // The service takes the weight's identifier as the order field.
    form.values = {license, weightId, material};
    m_loader = startText(form, &StoreFontInfoWindowController::licenseDidLoad);
}

// Text is taken as it is, bytes are read as UTF-16, and other types give an empty string that
// licenseDidLoad() turns into "Not Available".
QString StoreFontInfoWindowController::licenceText(const QVariant &content)
{
    if (content.typeId() == QMetaType::QString)
        return content.toString();
    if (content.typeId() != QMetaType::QByteArray)
        return {};
    QByteArray bytes = content.toByteArray();
    // Big-endian unless a byte order mark says otherwise; the mark is cut off so it doesn't end up
    // in the text. FF FE 41 00 is little-endian "A", and plain 00 41 is "A" as well. Five bytes
    // are cut to four below.
    QStringConverter::Encoding encoding = QStringConverter::Utf16BE;
    if (bytes.startsWith("\xff\xfe")) {
        encoding = QStringConverter::Utf16LE;
        bytes.remove(0, 2);
    } else if (bytes.startsWith("\xfe\xff")) {
        bytes.remove(0, 2);
    }
    // An odd last byte is no character.
    bytes.truncate(bytes.size() & ~qsizetype(1));
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

void StoreFontInfoWindowController::licenseDidLoad(const StoreConnection::Result &result)
{
    QString licence;
    if (result.ok)
        if (const auto reply = StoreReply::parse(result.data))
            licence = licenceText(reply->value(QStringLiteral("licenses")).toList().value(0).toMap().value(
                QStringLiteral("content")));
    // Trimming serves the test alone; a licence with text keeps its own leading and trailing
    // blanks.
    m_license = licence.trimmed().isEmpty() ? localizedString("Not Available") : licence;
    emit licenseChanged();
    finishWeight();
}

// Both ways out of the licence step meet here. The title is set now rather than when the weight
// was chosen, so it is to be read once raiseWanted arrives.
void StoreFontInfoWindowController::finishWeight()
{
    loadCharacterMapIndex();
    m_title = text(*currentWeight(), "name");
    emit raiseWanted();
}

void StoreFontInfoWindowController::loadCharacterMapIndex()
{
    cancelLoaders();
    setBusy(true);
    const QString material = text(*currentWeight(), "materialnr");
    if (material.isEmpty())
        return;
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::CharacterMapIndex;
    form.values = {material};
    m_loader = startText(form, &StoreFontInfoWindowController::charMapIndexDidLoad);
}

// Item types: 4 is the glyph map, 1 a platform, 2 an encoding with pages below it, 3 a picture of
// a page or a whole encoding. Types 3 and 4 carry an address, made by putting baseurl directly in
// front of the name with no slash added. The glyph map goes in first, and charMapIndexDidLoad()
// counts on finding it at index 0.
void StoreFontInfoWindowController::buildCharacterMaps(StoreInfoCharacterMapItem &root, const QVariantMap &charmaps)
{
    root.removeAllItems();
    root.initItems();
    const CharacterNames &names = characterNames();
    const QString base = text(charmaps, "baseurl");
    root.addItem(std::make_shared<StoreInfoCharacterMapItem>(localizedString("Glyphmap"),
                                                             base + text(charmaps, "glyphmap"), 4));
    for (const QVariant &p : charmaps.value(QStringLiteral("platforms")).toList()) {
        const QVariantMap platform = p.toMap();
        const QString platformId = id(platform);
        auto platformItem = std::make_shared<StoreInfoCharacterMapItem>(
            nameOr(names.platforms.value(platformId)), QVariant(), 1);
        root.addItem(platformItem);
        for (const QVariant &e : platform.value(QStringLiteral("encodings")).toList()) {
            const QVariantMap encoding = e.toMap();
            const QString encodingName = nameOr(names.encodings.value(platformId).value(id(encoding)));
            // Under platform "3", encoding "1" with the one page "0" becomes a type 3 row "Unicode
            // BMP". With pages "0" and "5" it becomes a type 2 row holding "Basic Latin" and
            // "Cyrillic"; a lone page "5" gets such a parent row too.
            const QVariantList pages = encoding.value(QStringLiteral("pages")).toList();
            // A single page 0 is the encoding's whole map.
            if (pages.size() == 1 && id(pages.first().toMap()) == QLatin1String("0")) {
                platformItem->addItem(std::make_shared<StoreInfoCharacterMapItem>(
                    encodingName, base + text(pages.first().toMap(), "image"), 3));
                continue;
            }
            auto encodingItem = std::make_shared<StoreInfoCharacterMapItem>(encodingName, QVariant(), 2);
            platformItem->addItem(encodingItem);
            encodingItem->initItems();
            for (const QVariant &pg : pages) {
                const QVariantMap page = pg.toMap();
                encodingItem->addItem(std::make_shared<StoreInfoCharacterMapItem>(
                    nameOr(names.pages.value(id(page))), base + text(page, "image"), 3));
            }
        }
    }
}

void StoreFontInfoWindowController::charMapIndexDidLoad(const StoreConnection::Result &result)
{
    // Without a reply the tree stays as it is.
    if (!result.ok || result.data.isEmpty())
        return;
    const auto reply = StoreReply::parse(result.data);
    if (!reply)
        return;
    m_selectedMap = nullptr;
    buildCharacterMaps(m_root, reply->value(QStringLiteral("charmaps")).toMap());
    // Has to precede the selection below, which sets busy again for the picture's own request.
    setBusy(false);
    emit characterMapsChanged();
    // The first row's picture (the glyph map) shows at once.
    selectCharacterMap(m_root.itemAtIndex(0).get());
}

QImage StoreFontInfoWindowController::errorImage()
{
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(200, 40, 40), 6));
    painter.drawLine(50, 30, 110, 90);
    painter.drawLine(110, 30, 50, 90);
    return image;
}

void StoreFontInfoWindowController::selectCharacterMap(const StoreInfoCharacterMapItem *item)
{
    if (!item || (item->type() != 3 && item->type() != 4))
        return;
    // A bare pointer into m_root; code that empties the tree has to null it as well.
    m_selectedMap = item;
    const QUrl url(item->value().toString());
    if (item->value().toString().isEmpty())
        return;
    // The newest choice wins: a slower picture asked for earlier must not replace it.
    if (m_imageLoader) {
        m_imageLoader->abandon();
        m_imageLoader->deleteLater();
    }
    if (!fetchable(url)) {
        m_image = errorImage();
        emit imageChanged();
        return;
    }
    setBusy(true);
    StoreConnection *connection =
        StoreConnection::start(url, std::nullopt, url.toString(), this, StoreConnection::imageOptions());
    m_imageLoader = connection;
    connect(connection, &StoreConnection::finished, this,
            [this, connection](const StoreConnection::Result &result) {
                connection->deleteLater();
                m_imageLoader = nullptr;
                QImage image;
                if (result.ok)
                    image = QImage::fromData(result.data);
                m_image = image.isNull() ? errorImage() : image;
                setBusy(false);
                emit imageChanged();
            });
}

// The owner takes the window off its list and deletes it later, so the controller must not be used
// once control is back in the event loop.
void StoreFontInfoWindowController::closed()
{
    cancelLoaders();
    setBusy(false);
    if (m_owner)
        m_owner->controllerDidClose(this);
}

// --- The manager ---

StoreFontInfoController &StoreFontInfoController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreFontInfoController;
    return *s_shared;
}

void StoreFontInfoController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreFontInfoController::StoreFontInfoController()
    : m_frame(rectFromText(UserDefaults::standardUserDefaults().stringForKey(kFrameKey)))
{
}

// QRect(10, 20, 300, 400) is written as "{{10, 20}, {300, 400}}", the form rectFromText() reads
// back.
QString StoreFontInfoController::rectText(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Also takes decimals, which are cut to whole numbers: 10.7 becomes 10. The position may be
// negative, the size not. Text in another form, an empty one included, gives a null rectangle,
// which the manager treats as no remembered frame.
QRect StoreFontInfoController::rectFromText(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*\\{\\s*\\{\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*\\}\\s*,\\s*"
                       "\\{\\s*(\\d+(?:\\.\\d+)?)\\s*,\\s*(\\d+(?:\\.\\d+)?)\\s*\\}\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {};
    // Bounded before it becomes an integer: a huge number in the preference is no frame.
    const auto number = [&match](int i) { return int(qBound(-100000.0, match.captured(i).toDouble(), 100000.0)); };
    const QRect rect(number(1), number(2), number(3), number(4));
    return rect.width() > 0 && rect.height() > 0 ? rect : QRect();
}

void StoreFontInfoController::showInfosForWeights(const QList<QVariantMap> &weights, const QString &tab)
{
    if (weights.isEmpty())
        return;
    // One weight that a window already shows brings that window forward; the whole map must be
    // equal, not just the id. Several weights open a new window without this search.
    if (weights.size() == 1)
        for (StoreFontInfoWindowController *open : std::as_const(m_controllers))
            if (const QVariantMap *current = open->currentWeight(); current && *current == weights.first()) {
                emit windowWanted(open);
                return;
            }
    // With a last frame at (100, 100) and a window open, the new one goes to (120, 120). That is
    // stored below, so the next goes to (140, 140) and the windows step down the screen.
    QRect frame = m_frame;
    if (!frame.isNull() && !m_controllers.isEmpty())
        frame.translate(20, 20);
    auto *controller = new StoreFontInfoWindowController(this, frame);
    m_controllers.append(controller);
    controller->showInfosForWeights(weights, tab);
    if (!frame.isNull())
        setLastUsedFrame(frame);
    // Comes after the window has sent its first signals, so a listener that connects here has to
    // read the current state itself.
    emit windowOpened(controller);
}

void StoreFontInfoController::setLastUsedFrame(const QRect &frame)
{
    if (frame.isNull())
        return;
    m_frame = frame;
    UserDefaults::standardUserDefaults().setString(rectText(frame), kFrameKey);
}

void StoreFontInfoController::controllerDidClose(StoreFontInfoWindowController *controller)
{
    // removeOne() fails on a second close, which keeps the deletion to one. deleteLater() is
    // needed as the call comes from the controller's own closed().
    if (m_controllers.removeOne(controller))
        controller->deleteLater();
}

QList<QVariantMap> StoreFontInfoController::weightsForRows(const StoreResultModel &model, const QModelIndexList &rows)
{
    QList<QVariantMap> weights;
    // Copies the infos, so the weights don't depend on the model afterwards; fonts without infos
    // are left out.
    for (const StoreSelectedFont &font : model.fontsForRows(rows))
        if (font.infos)
            weights.append(*font.infos);
    return weights;
}
