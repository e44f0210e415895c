/*
 * Holds one choice of preview text in memory and moves it between the preferences and its members.
 * Construction loads the stored choice, the setters change the members alone, and nothing reaches
 * the preferences until store() is called. text() resolves the chosen source to a string at the
 * moment of the call. A copy refers to the same preferences object, which must therefore outlive
 * every copy.
 */
#include "inspect/previewtextchoice.h"

#include "additions/userdefaults.h"

#include <algorithm>

namespace {

const QString kTypeKey = QStringLiteral("infoPreviewType");
const QString kSelectionKey = QStringLiteral("infoPreviewTypeSelection");
const QString kCustomKey = QStringLiteral("infoPreviewCustomText");

} // namespace

const QList<QPair<QString, QString>> &PreviewTextChoice::dummyTexts()
{
    // Built and sorted once, on the first call, then shared by reference.
    static const QList<QPair<QString, QString>> kTexts = [] {
        QList<QPair<QString, QString>> texts{
            {QStringLiteral("Lorem Ipsum"),
             QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
                            "tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim "
                            "veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea "
                            "commodo consequat. Duis aute irure dolor in reprehenderit in voluptate "
                            "velit esse cillum dolore eu fugiat nulla pariatur.")},
            {QStringLiteral("Pangrams"),
             QStringLiteral("The quick brown fox jumps over the lazy dog.\n"
                            "Pack my box with five dozen liquor jugs.\n"
                            "Sphinx of black quartz, judge my vow.\n"
                            "Victor jagt zwölf Boxkämpfer quer über den großen Sylter Deich.\n"
                            "Portez ce vieux whisky au juge blond qui fume.")},
            {QStringLiteral("Alphabet"),
             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n"
                            "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")},
            {QStringLiteral("Hamburgefonstiv"),
             QStringLiteral("Hamburgefonstiv HAMBURGEFONSTIV hamburgefonstiv")},
            {QStringLiteral("Figures"),
             QStringLiteral("0123456789 ½ ¼ ¾ € $ £ ¥ ¢ % ‰ + − × ÷ = ± < > ≤ ≥")},
        };
        // The sorted position is what store() saves as the index: Alphabet is 0, Figures 1,
        // Pangrams 4. Adding or renaming an entry can shift these, so an index already stored
        // would then select another text.
        std::sort(texts.begin(), texts.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        return texts;
    }();
    return kTexts;
}

PreviewTextChoice::PreviewTextChoice(UserDefaults &defaults) : m_defaults(defaults) { load(); }

void PreviewTextChoice::load()
{
    const qint64 type = m_defaults.integerForKey(kTypeKey);
    // A stored number other than 1 or 2 falls back to the preview sample, so m_source holds only
    // declared values.
    m_source = type == DummyText ? DummyText : type == CustomText ? CustomText : PreviewSample;
    setDummyIndex(int(m_defaults.integerForKey(kSelectionKey)));
    m_sample = m_defaults.stringForKey(sampleTextKey());
    m_custom = m_defaults.stringForKey(kCustomKey);
}

void PreviewTextChoice::setDummyIndex(int index)
{
    // With five texts, 4 is kept, while 5 or -1 becomes 0.
    m_dummyIndex = index >= 0 && index < dummyTexts().size() ? index : 0;
}

QString PreviewTextChoice::text() const
{
    switch (m_source) {
    case DummyText: return dummyTexts().value(m_dummyIndex).second;
    case CustomText: return m_custom;
    case PreviewSample: break;
    }
    return m_sample;
}

void PreviewTextChoice::store() const
{
    // Only the chosen source's value is written. With CustomText chosen, an edited sample text
    // stays in this object and the next load() replaces it.
    switch (m_source) {
    case PreviewSample: m_defaults.setString(m_sample, sampleTextKey()); break;
    case DummyText: m_defaults.setInteger(m_dummyIndex, kSelectionKey); break;
    case CustomText: m_defaults.setString(m_custom, kCustomKey); break;
    }
    m_defaults.setInteger(m_source, kTypeKey);
}
