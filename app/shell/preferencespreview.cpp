/*
 * Keeps the user's preview samples, waterfall sizes and OpenType feature choices in memory, loaded
 * from the user defaults on construction. Changes to sizes and features are written back and then
 * pushed into the shared preview configuration, while changes to the samples are announced by a
 * notification. The multiline and waterfall texts have no copy here and go straight to and from
 * the defaults. Feature choices live in one dictionary, under a key per check box or a single key
 * per exclusive group.
 */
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

// Entries that are not positive numbers are dropped and the rest sorted largest first: 12, 0, 48
// becomes 48, 12. The other size methods rely on that order.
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

// A choice that was off leaves `to` as it is, so it cannot clear one already made there. `from` is
// removed in both cases.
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
    // Also hands sizes and features to the previews, so m_sizes must be loaded by now.
    storeFeatures();
    // Texts stored by old versions carried a bell character where an "a" belonged.
    if (prefs().hasUserValueForKey(kMultiline) && !prefs().boolForKey(kRepaired)) {
        QString text = prefs().stringForKey(kMultiline);
        text.replace(QChar(0x07), QLatin1Char('a'));
        prefs().setString(text, kMultiline);
        // Limits the replacement to one run; texts stored later are not touched again.
        prefs().setBool(true, kRepaired);
    }
}

QString PreviewSettings::builtInMultilineText()
{
    // The array has no terminating zero, so its length is passed along explicitly.
    static const char16_t symbols[] = {0x21, 0x22, 0xA7, 0x24, 0x25, 0x26, 0x2F, 0x28, 0x29, 0x3D,
                                       0x3F, 0x20, 0x40, 0x20AC, 0xA9, 0xAE, 0x2122, 0x201E, 0x201C,
                                       0x2022, 0x2013, 0x2014, 0xAB, 0xBB, 0xD7, 0xF7, 0x2020, 0x7C};
    return QStringList{QStringLiteral("The quick brown fox jumps over a lazy dog."),
                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                       QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                       QString::fromUtf16(symbols, std::size(symbols)), QStringLiteral("1234567890")}
        .join(QLatin1Char('\n'));
}

// An `editedRow` outside the list appends. Blank text is refused, but accepted text is stored
// untrimmed. With samples A and B, confirming A in row 0 succeeds, while entering A in row 1 is
// refused as a duplicate.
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

// `to` is a gap between rows, counted before the move, from 0 to the list size. Moving row 0 of A,
// B, C to gap 2 gives B, A, C and returns 1, the row where the text ended up. A bad `from` returns
// -1.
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
        // Inserting first keeps `to` valid even at the end of the list; removing the earlier row
        // then shifts the text up by one.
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
    // Only a missing value brings in the built-in text; a text the user has emptied stays empty.
    return stored.isValid() ? stored.toString() : builtInMultilineText();
}

void PreviewSettings::setMultilineText(const QString &text) { prefs().setString(text, kMultiline); }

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
    // One above the largest size is both unique and already in order at the front: 72, 48 becomes
    // 73, 72, 48, with the new size in row 0.
    const int size = m_sizes.isEmpty() ? 1 : m_sizes.first() + 1;
    m_sizes.prepend(size);
    storeSizes();
    return 0;
}

void PreviewSettings::removeWaterfallSize(int row)
{
    // The last size stays, since applyToPreviews() ignores an empty list and the previews would
    // keep showing the removed size.
    if (row < 0 || row >= m_sizes.size() || m_sizes.size() <= 1)
        return;
    m_sizes.removeAt(row);
    storeSizes();
}

// Sizes stay unique and sorted, so the edited row can move: in 72, 48, 24, setting row 2 to 60
// gives 72, 60, 48 and `newRow` 1. On refusal `newRow` is not written.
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
    // Both sides have gone through the same filter and sort, so the order in which the initial
    // sizes are listed makes no difference.
    return m_sizes != sizesOf(prefs().initialValueForKey(kSizes));
}

void PreviewSettings::storeSizes()
{
    QVariantList list;
    for (int size : std::as_const(m_sizes))
        list << qint64(size);
    prefs().setObject(list, kSizes);
    applyToPreviews();
}

// `older` picks the direction. Without it, a set "check_3_12" becomes "check_37_1"; with it, the
// same pair is carried back.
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
    for (const FeatureTable::PreviewGroup &group : FeatureTable::previewGroups()) {
        if (group.type == type && group.exclusive) {
            // Without a stored choice the group's "none" selector counts as selected. Validity is
            // tested, not zero, so that a stored selector 0 still counts as a choice.
            const QVariant radio = m_features.value(radioKey(type));
            return (radio.isValid() ? int(radio.toLongLong()) : group.selectNoneSelector) == selector;
        }
    }
    return m_features.value(checkKey(type, selector)).toLongLong() != 0;
}

void PreviewSettings::setFeatureSelected(int type, int selector, bool on)
{
    for (const FeatureTable::PreviewGroup &group : FeatureTable::previewGroups()) {
        if (group.type != type)
            continue;
        if (group.exclusive) {
            // Switching a radio choice off does nothing; it gives way only when another selector
            // of the group is switched on.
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
    // An exclusive group can hold one value, so "all" means its own select-all selector there,
    // while other groups get each check box set.
    for (const FeatureTable::PreviewGroup &group : FeatureTable::previewGroups()) {
        if (group.exclusive) {
            m_features.insert(radioKey(group.type), qint64(on ? group.selectAllSelector : group.selectNoneSelector));
        } else {
            for (int selector : group.selectors)
                m_features.insert(checkKey(group.type, selector), qint64(on ? 1 : 0));
        }
    }
    storeFeatures();
}

QList<FeatureSelection> PreviewSettings::selectedFeatures() const
{
    QList<FeatureSelection> features;
    for (const FeatureTable::PreviewGroup &group : FeatureTable::previewGroups()) {
        for (int selector : group.selectors) {
            // Selectors without an OpenType tag are left out, even when selected.
            if (isFeatureSelected(group.type, selector)
                && !FeatureTable::openTypeTagForAATSetting(uint16_t(group.type), uint16_t(selector)).isEmpty())
                features.append({group.type, selector});
        }
    }
    return features;
}

void PreviewSettings::storeFeatures()
{
    prefs().setObject(m_features, kFeatures);
    applyToPreviews();
}

// While "showOpenTypeFeatures" is off an empty list is sent, which clears features passed earlier
// but leaves the stored choices alone. The key is read on each call, so a change to it shows only
// after this has run again.
void PreviewSettings::applyToPreviews() const
{
    PreviewCellConfig &config = PreviewCellConfig::sharedConfig();
    // Without stored sizes the preview keeps its own.
    if (!m_sizes.isEmpty())
        config.setWaterfallLineSizes(m_sizes);
    // The features reach the previews only while the user applies them.
    config.setOpentypeFeatures(prefs().boolForKey(QStringLiteral("showOpenTypeFeatures")) ? selectedFeatures()
                                                                                        : QList<FeatureSelection>());
}

// Runs the whole constructor, so this can also write to the defaults: the carried feature choices
// and the repaired multiline text.
void PreviewSettings::applyStoredSettings()
{
    // Loading them hands them on.
    const PreviewSettings stored;
}
