#include "shell/preferencespreview.h"

#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/featuretable.h"
#include "additions/userdefaults.h"

#include <algorithm>

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

const QString kSamples = QStringLiteral("previewSamples");
const QString kSizes = QStringLiteral("waterfallPreviewSizes");
const QString kFeatures = QStringLiteral("opentypeFeaturePreferences");
const QString kMultiline = QStringLiteral("multilinePreviewString");
const QString kRepaired = QStringLiteral("hidden_did_fix_special_character_in_multiline_text");

QString checkKey(int type, int selector) { return QStringLiteral("check_%1_%2").arg(type).arg(selector); }
QString radioKey(int type) { return QStringLiteral("radio_%1").arg(type); }

QList<int> sizesOf(const QVariant &value)
{
    QList<int> sizes;
    for (const QVariant &size : value.toList()) {
        if (size.toLongLong() > 0)
            sizes << int(size.toLongLong());
    }
    std::sort(sizes.begin(), sizes.end(), std::greater<int>());
    return sizes;
}

void carry(QVariantMap &choices, const QString &from, const QString &to)
{
    if (choices.value(from).toLongLong() != 0)
        choices.insert(to, qint64(1));
    choices.remove(from);
}

} // namespace

PreviewSettings::PreviewSettings()
{
    m_samples = prefs().objectForKey(kSamples).toStringList();
    m_sizes = sizesOf(prefs().objectForKey(kSizes));
    m_features = prefs().dictionaryForKey(kFeatures);
    carryFeatureChoices(m_features);
    storeFeatures();
    // Texts stored by old versions carried a bell character where an "a" belonged.
    if (prefs().hasUserValueForKey(kMultiline) && !prefs().boolForKey(kRepaired)) {
        QString text = prefs().stringForKey(kMultiline);
        text.replace(QChar(0x07), QLatin1Char('a'));
        prefs().setString(text, kMultiline);
        prefs().setBool(true, kRepaired);
    }
}

QString PreviewSettings::builtInMultilineText()
{
    static const char16_t symbols[] = {0x21, 0x22, 0xA7, 0x24, 0x25, 0x26, 0x2F, 0x28, 0x29, 0x3D,
                                       0x3F, 0x20, 0x40, 0x20AC, 0xA9, 0xAE, 0x2122, 0x201E, 0x201C,
                                       0x2022, 0x2013, 0x2014, 0xAB, 0xBB, 0xD7, 0xF7, 0x2020, 0x7C};
    return QStringList{QStringLiteral("The quick brown fox jumps over a lazy dog."),
                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                       QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                       QString::fromUtf16(symbols, std::size(symbols)), QStringLiteral("1234567890")}
        .join(QLatin1Char('\n'));
}

bool PreviewSettings::acceptSample(const QString &text, int editedRow)
{
    if (text.trimmed().isEmpty())
        return false;
    const qsizetype existing = m_samples.indexOf(text);
    if (existing >= 0 && existing != editedRow)
        return false;
    if (editedRow >= 0 && editedRow < m_samples.size())
        m_samples[editedRow] = text;
    else
        m_samples.append(text);
    storeSamples();
    return true;
}

QString PreviewSettings::sampleTextWithoutLineFeeds(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('\n'));
    result.remove(QLatin1Char('\r'));
    return result;
}

void PreviewSettings::removeSample(int row)
{
    if (row < 0 || row >= m_samples.size())
        return;
    m_samples.removeAt(row);
    storeSamples();
}

int PreviewSettings::moveSample(int from, int to)
{
    if (from < 0 || from >= m_samples.size())
        return -1;
    to = std::clamp(to, 0, int(m_samples.size()));
    const QString text = m_samples.at(from);
    int selected;
    if (from >= to) {
        m_samples.removeAt(from);
        m_samples.insert(to, text);
        selected = to;
    } else {
        m_samples.insert(to, text);
        m_samples.removeAt(from);
        selected = to - 1;
    }
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("PrefPreviewSamplesDidChange"));
    return selected;
}

void PreviewSettings::restoreSamples()
{
    m_samples = prefs().initialValueForKey(kSamples).toStringList();
    storeSamples();
}

void PreviewSettings::storeSamples()
{
    prefs().setObject(m_samples, kSamples);
    prefs().synchronize();
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("PrefPreviewSamplesDidChange"));
}

QString PreviewSettings::multilineText() const
{
    const QVariant stored = prefs().objectForKey(kMultiline);
    return stored.isValid() ? stored.toString() : builtInMultilineText();
}

void PreviewSettings::setMultilineText(const QString &text) { prefs().setString(text, kMultiline); }

void PreviewSettings::restoreMultilineText() { setMultilineText(builtInMultilineText()); }

QString PreviewSettings::waterfallText() const
{
    return prefs().stringForKey(QStringLiteral("waterfallPreviewString"));
}

void PreviewSettings::setWaterfallText(const QString &text)
{
    prefs().setString(text, QStringLiteral("waterfallPreviewString"));
}

int PreviewSettings::addWaterfallSize()
{
    const int size = m_sizes.isEmpty() ? 1 : m_sizes.first() + 1;
    m_sizes.prepend(size);
    storeSizes();
    return 0;
}

void PreviewSettings::removeWaterfallSize(int row)
{
    if (row < 0 || row >= m_sizes.size() || m_sizes.size() <= 1)
        return;
    m_sizes.removeAt(row);
    storeSizes();
}

bool PreviewSettings::setWaterfallSize(int row, int value, int *newRow)
{
    if (row < 0 || row >= m_sizes.size() || value < 1)
        return false;
    const qsizetype existing = m_sizes.indexOf(value);
    if (existing >= 0 && existing != row)
        return false;
    m_sizes[row] = value;
    std::sort(m_sizes.begin(), m_sizes.end(), std::greater<int>());
    if (newRow)
        *newRow = int(m_sizes.indexOf(value));
    storeSizes();
    return true;
}

void PreviewSettings::resetWaterfallSizes()
{
    m_sizes = sizesOf(prefs().initialValueForKey(kSizes));
    storeSizes();
}

bool PreviewSettings::canRemoveWaterfallSize(int selectedRow) const
{
    return selectedRow >= 0 && selectedRow < m_sizes.size() && m_sizes.size() > 1;
}

bool PreviewSettings::waterfallSizesDifferFromInitial() const
{
    return m_sizes != sizesOf(prefs().initialValueForKey(kSizes));
}

void PreviewSettings::storeSizes()
{
    QVariantList list;
    for (int size : std::as_const(m_sizes))
        list << qint64(size);
    prefs().setObject(list, kSizes);
}

const QList<PreviewSettings::FeatureGroup> &PreviewSettings::featureGroups()
{
    static const QList<FeatureGroup> groups = {
        {1, localizedString("Ligatures"), {2, 4, 18, 20}, false, 0, 0},
        {6, localizedString("Number Spacing"), {4, 0, 1}, true, 0, 4},
        {10, localizedString("Vertical Position"), {0, 1, 2, 3, 4}, true, 1, 0},
        {11, localizedString("Fractions"), {2}, false, 0, 0},
        {14, localizedString("Typographic Extras"), {4}, false, 0, 0},
        {21, localizedString("Number Case"), {2, 0, 1}, true, 0, 2},
        {33, localizedString("Case-Sensitive Layout"), {0, 2}, false, 0, 0},
        {36, localizedString("Contextual Alternates"), {0, 2, 4}, false, 0, 0},
        {37, localizedString("Lower Case"), {1}, false, 0, 0},
        {38, localizedString("Upper Case"), {1}, false, 0, 0},
    };
    return groups;
}

QString PreviewSettings::selectorName(int type, int selector)
{
    struct Name { int type, selector; const char *name; };
    static const Name names[] = {
        {1, 2, "Common Ligatures"}, {1, 4, "Rare Ligatures"}, {1, 18, "Contextual Ligatures"},
        {1, 20, "Historical Ligatures"}, {6, 4, "Default"}, {6, 0, "Tabular Numbers"},
        {6, 1, "Proportional Numbers"}, {10, 0, "Normal Position"}, {10, 1, "Superscript"},
        {10, 2, "Subscript"}, {10, 3, "Ordinals"}, {10, 4, "Scientific Inferiors"},
        {11, 2, "Diagonal Fractions"}, {14, 4, "Slashed Zero"}, {21, 2, "Default"},
        {21, 0, "Old-Style Figures"}, {21, 1, "Lining Figures"}, {33, 0, "Case-Sensitive Forms"},
        {33, 2, "Capital Spacing"}, {36, 0, "Contextual Alternates"}, {36, 2, "Swash Alternates"},
        {36, 4, "Contextual Swash Alternates"}, {37, 1, "Small Capitals"},
        {38, 1, "Small Capitals from Capitals"},
    };
    for (const Name &n : names) {
        if (n.type == type && n.selector == selector)
            return localizedString(n.name);
    }
    return QStringLiteral("%1/%2").arg(type).arg(selector);
}

void PreviewSettings::carryFeatureChoices(QVariantMap &choices, bool older)
{
    if (older) {
        carry(choices, checkKey(37, 1), checkKey(3, 12));
        carry(choices, checkKey(38, 1), checkKey(3, 8));
    } else {
        carry(choices, checkKey(3, 12), checkKey(37, 1));
        carry(choices, checkKey(3, 8), checkKey(38, 1));
    }
}

bool PreviewSettings::isFeatureSelected(int type, int selector) const
{
    for (const FeatureGroup &group : featureGroups()) {
        if (group.type == type && group.exclusive) {
            const QVariant radio = m_features.value(radioKey(type));
            return (radio.isValid() ? int(radio.toLongLong()) : group.selectNoneSelector) == selector;
        }
    }
    return m_features.value(checkKey(type, selector)).toLongLong() != 0;
}

void PreviewSettings::setFeatureSelected(int type, int selector, bool on)
{
    for (const FeatureGroup &group : featureGroups()) {
        if (group.type != type)
            continue;
        if (group.exclusive) {
            if (on)
                m_features.insert(radioKey(type), qint64(selector));
        } else {
            m_features.insert(checkKey(type, selector), qint64(on ? 1 : 0));
        }
    }
    storeFeatures();
}

void PreviewSettings::selectAllFeatures() { setAllFeatures(true); }

void PreviewSettings::selectNoFeatures() { setAllFeatures(false); }

void PreviewSettings::setAllFeatures(bool on)
{
    for (const FeatureGroup &group : featureGroups()) {
        if (group.exclusive) {
            m_features.insert(radioKey(group.type), qint64(on ? group.selectAllSelector : group.selectNoneSelector));
        } else {
            for (int selector : group.selectors)
                m_features.insert(checkKey(group.type, selector), qint64(on ? 1 : 0));
        }
    }
    storeFeatures();
}

QStringList PreviewSettings::openTypeFeatures() const
{
    QStringList tags;
    for (const FeatureGroup &group : featureGroups()) {
        for (int selector : group.selectors) {
            if (!isFeatureSelected(group.type, selector))
                continue;
            const QString tag = FeatureTable::openTypeTagForAATSetting(uint16_t(group.type), uint16_t(selector));
            if (!tag.isEmpty() && !tags.contains(tag))
                tags << tag;
        }
    }
    return tags;
}

void PreviewSettings::storeFeatures()
{
    prefs().setObject(m_features, kFeatures);
}
