#pragma once

#include "library/librarytypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>

class Font;
class PureFont;
class StatementBatch;

// The languages the library can tell apart and the characters a face must draw for each;
// decides the languages of faces and re-runs that decision for containers that lack it.
class FontLanguageController
{
public:
    static FontLanguageController &sharedController();

    // Reads the database at the path (the bundle database when none is given).
    explicit FontLanguageController(const QString &databasePath = QString(),
                                    const QString &languageSuffix = QString());

    QString nameForLanguageId(int languageId) const { return _nameForLanguageId.value(languageId); }
    // -1 when no language has that name.
    int langaugeIdForName(const QString &name) const { return _languageIdForName.value(name, -1); }
    int languageIdForLocaleIdentifier(const QString &identifier) const
    {
        return _languageIdForLocaleIdentifier.value(identifier, -1);
    }
    QString supportedLanguagesAsStringForLanguageIds(const QSet<int> &languageIds) const;
    QString neededCharactersForLanguageId(int languageId) const;
    // Title and id of every language with an id other than 0, sorted by plain comparison.
    QList<QPair<QString, int>> languagesMenuItems() const;
    // Dictionaries with "name" and "id", sorted by name without regard to case.
    QList<QVariantMap> languageInfosForSmartGroupCriteria() const;

    // The ids of the languages whose needed characters all lie in the face's field.
    QSet<int> supportedLanguageIdsForValidCharacters(const QByteArray &validCharactersField) const;

    // Decides the face's languages from its parse record and hands them and the record's
    // feature masks to the face; with a batch the face appends its update to it.
    void _updateSupportedLanguageIdsAndOpentypeFeaturesForFont(Font &font, const PureFont &pure,
                                                               StatementBatch *updateQuery) const;

    // Runs the decision for every container that lacks it, on at most 8 threads, then the
    // collected statements with `execute` and, when anything ran, `refreshSmartGroups`.
    // True when statements were run. Once `stop` is set no further container is read; those
    // read by then are still written, the others are left for the next run. With
    // `readersInBackground` the threads that read beside the calling one are background work
    // (Threads::runAsBackgroundWork); the calling thread, which writes, keeps its priority.
    bool updateSupportedLanguageIdsAndOpentypeFeaturesForContainers(
        const FontContainerList &containers,
        const std::function<bool(const QString &)> &execute,
        const std::function<void()> &refreshSmartGroups = {},
        const std::atomic_bool *stop = nullptr, bool readersInBackground = false) const;
    // The local library: the shared engine's containers and the library database, read in the
    // background beside the window.
    bool updateSupportedLanguageIdsAndOpentypeFeaturesForAllFontsOnServer(const std::atomic_bool *stop = nullptr);
    // The same for the given containers of the local library (those just imported).
    bool updateSupportedLanguageIdsAndOpentypeFeaturesForLibraryContainers(
        const FontContainerList &containers) const;

    // The smart-set refresh after a re-run (installed by the sets; none by default).
    static void setSmartGroupRefreshHandler(std::function<void()> handler);

    static constexpr int kMaximumConcurrentOperations = 8;

private:
    QHash<int, QString> _nameForLanguageId;
    QHash<int, QByteArray> _dataForLanguageId;
    QHash<QString, int> _languageIdForName;
    QHash<QString, int> _languageIdForLocaleIdentifier;
};
