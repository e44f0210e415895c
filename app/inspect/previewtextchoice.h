#pragma once

#include <QList>
#include <QPair>
#include <QString>

class UserDefaults;

// Where the single-size preview of the information window takes its text from: the preview
// sample text, one of the dummy texts, or the user's own text. Shared by every window
// through the preferences; the sheet edits a copy and stores it on OK.
class PreviewTextChoice
{
public:
    enum Source { PreviewSample = 0, DummyText = 1, CustomText = 2 };

    // The preview sample text, also edited in the window's text field.
    static QString sampleTextKey() { return QStringLiteral("infoPreviewText"); }
    // Name and text of each dummy text, sorted by name.
    static const QList<QPair<QString, QString>> &dummyTexts();

    explicit PreviewTextChoice(UserDefaults &defaults);

    // Reads the stored choice; an index beyond the dummy texts takes the first.
    void load();
    Source source() const { return m_source; }
    void setSource(Source source) { m_source = source; }
    int dummyIndex() const { return m_dummyIndex; }
    void setDummyIndex(int index);
    QString sampleText() const { return m_sample; }
    void setSampleText(const QString &text) { m_sample = text; }
    QString customText() const { return m_custom; }
    void setCustomText(const QString &text) { m_custom = text; }

    // The text the preview shows for the choice.
    QString text() const;
    // Stores the choice: the sample text, the dummy text's index (not its text) or the
    // custom text, and the source.
    void store() const;

private:
    UserDefaults &m_defaults;
    Source m_source = PreviewSample;
    int m_dummyIndex = 0;
    QString m_sample;
    QString m_custom;
};
