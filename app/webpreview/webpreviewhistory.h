#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// The location field's address history: texts of loaded pages, newest first, no two equal,
// at most 20, stored under "WebPreviewURLHistory" after every change.
class WebPreviewHistory
{
public:
    static constexpr int kMaximumEntries = 20;

    explicit WebPreviewHistory(UserDefaults &defaults);

    const QStringList &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Moves the text to the front (adding it when new); "about:blank" is never recorded.
    void record(const QString &text);
    void clear();
    // The lower-case completion of the typed text from the newest matching entry: the entry,
    // the entry after its "://", or that without a leading "www."; empty without a match.
    QString completion(const QString &typed) const;

private:
    void store();

    UserDefaults &m_defaults;
    QStringList m_entries;
};

namespace WebPreviewAddress {
// What the location field's text loads: empty when nothing may be loaded (an empty text or
// a bare scheme, which beep); "http://" goes in front of a text without a scheme.
QString addressToLoad(const QString &fieldText);
// The introduction page, over https, in the interface's language.
QString introductionAddress();
// The title of a set made from a page: the address without its scheme part and one
// trailing "/"; "Web Preview" when that leaves nothing.
QString setTitleForAddress(const QString &address);
}
