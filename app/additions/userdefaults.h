#pragma once

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>

// The settings of the application's domain, kept in a property-list file so that backups
// and configuration exports stay compatible. Values are property-list types held as
// QVariant: bool, qint64, double, QString, QVariantList, QVariantMap, QByteArray (data) and
// QDateTime (dates). Reads fall back from the user's value to the registered default.
//
// The file is read in XML or binary form and always written as an XML property list.
// Every operation may be called from any thread; valueChanged is delivered to receivers
// in their own thread (queued across threads).
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // The domain "com.velmora.Typarium", stored at Paths::preferencesFilePath().
    static UserDefaults &standardUserDefaults();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();

    // A domain kept in the given file; used for other domains and by tests.
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return m_filePath; }

    // The user's value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;

    // An invalid value removes the key. Values that are no property-list type are refused
    // with a warning.
    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void setString(const QString &value, const QString &key);
    // Back to the registered default.
    void removeObjectForKey(const QString &key);
    // True when the user has a value of his own for the key.
    bool hasUserValueForKey(const QString &key) const;

    // Registers the defaults and makes them the initial values; later registrations of the
    // same key replace earlier ones.
    void registerDefaults(const QVariantMap &defaults);
    // The registered ("initial") value of the key.
    QVariant initialValueForKey(const QString &key) const;
    QVariantMap registeredDefaults() const;
    // The user's own values (what the file holds).
    QVariantMap dictionaryRepresentation() const;

    // A number that changes whenever an answer of objectForKey() may have (no two instances
    // share one): code that asks for the same keys row after row keeps their answers while it
    // stays the same. Read it before the values it keeps.
    quint64 changeCount() const { return m_changeCount.load(std::memory_order_acquire); }

    // Writes the property-list file now when something changed since the last write.
    // False when the file could not be written.
    bool synchronize();
    // Reads the file again, dropping unsaved changes (after a restore replaced it).
    void reload();

    // True when the file could not be read at load; it is set aside as "<file>.damaged"
    // before the first write replaces it (tests check it).
    bool loadedDamagedFile() const;

    // Property-list conversion, shared with other readers of property lists.
    // An invalid QVariant when the bytes are no property list.
    static QVariant propertyListFromData(const QByteArray &data);
    static QByteArray xmlDataFromPropertyList(const QVariant &value);
    static QByteArray binaryDataFromPropertyList(const QVariant &value);
    // The value turned into property-list types (ints to qint64, QStringList to a list...);
    // invalid when it holds anything a property list cannot.
    static QVariant propertyListValue(const QVariant &value);

    // Colours are archived as a dictionary {"ColorSpace": "sRGB", "Red", "Green", "Blue",
    // "Alpha": reals from 0 to 1}. Unarchiving anything else gives an invalid QColor.
    static QVariant archivedColor(const QColor &color);
    static QColor unarchivedColor(const QVariant &archived);

signals:
    // The value that objectForKey() answers for the key may have changed.
    void valueChanged(const QString &key);

private:
    static UserDefaults *s_shared;
    void load();
    void changed(const QStringList &keys);
    void scheduleSave();

    const QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QVariantMap m_registered;
    bool m_dirty = false;
    bool m_damaged = false;
    std::atomic_bool m_savePending{false};
    std::atomic<quint64> m_changeCount;
};

// Makes sure the bundle resource "defaults" plus the localized label names are registered
// with the standard user defaults (they are, from the first use of those on).
void registerApplicationDefaults();
// The registered defaults of the application: the resource "defaults" and the label names.
QVariantMap applicationDefaults();
