#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class UserDefaults;

// The working copy of the information pane's row list ("infoIds") while the user chooses
// rows and their order; the preference is written only by accept().
class InfoRowCustomisation
{
public:
    static QString preferenceKey() { return QStringLiteral("infoIds"); }
    // The registered default row list.
    static QVariantList defaultRows();
    static void registerDefaults(UserDefaults &defaults);

    explicit InfoRowCustomisation(UserDefaults &defaults) : m_defaults(defaults) {}

    // Starts from the stored list: without the id row, with the tagging and language rows
    // appended (switched off) when none of them is there.
    void begin();
    bool isOpen() const { return m_open; }
    const QVariantList &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    QString selector(int row) const;
    bool isVisible(int row) const;
    bool isRequired(int row) const;

    // Inverts a row's visibility unless it is required or out of range.
    bool toggleVisibility(int row);
    // Puts the rows into the order of their present indexes; anything but a permutation of
    // the rows is refused.
    bool applyOrder(const QList<int> &order);
    // The registered defaults; nothing is written.
    void reset();
    // Writes the working copy to disk at once and closes.
    void accept();
    void cancel();

private:
    UserDefaults &m_defaults;
    QVariantList m_rows;
    bool m_open = false;
};
