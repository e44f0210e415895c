#pragma once

#include "store/storeconnection.h"

#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class StoreResultModel;

// The customer's favourite fonts, kept on the store service: adding and removing them and
// loading the list into the store window's result list. Signs the customer in first
// (silently, else through the sheet).
class StoreFavoritesController : public QObject
{
    Q_OBJECT
public:
    static StoreFavoritesController &sharedController();
    static void resetShared();

    // Whether the source list's Favorites item is the selected one; a list that arrives after
    // the customer moved elsewhere is not shown.
    void setFavoritesShown(std::function<bool()> shown) { m_shown = std::move(shown); }

    void loadFavorites();
    // The rows of one of the store's lists (families give all their weights, weights their
    // own number, value-pack members their pack's, libraries nothing).
    void addToFavorites(const StoreResultModel &model, const QModelIndexList &rows);
    void removeFromFavorites(const StoreResultModel &model, const QModelIndexList &rows);
    void addToFavorites(const QStringList &materialNumbers);
    void removeFromFavorites(const QStringList &materialNumbers);

    // The material numbers of the rows, in row order, each once.
    static QStringList materialNumbers(const StoreResultModel &model, const QModelIndexList &rows);
    bool loading() const { return m_list != nullptr || m_operations > 0; }

signals:
    // "Connecting..." while a request runs; empty when it ended.
    void progressText(const QString &text);
    // The customer cancelled the sign-in the list asked for: the store item is wanted.
    void signInCancelled();
    // A favourites list arrived and is in the result list (also an empty one).
    void favoritesLoaded();
    // An add (21) or remove (22) request ended; `ok` when the store accepted it.
    void operationFinished(int type, bool ok);

private:
    StoreFavoritesController();
    void signInFirst(bool silently);
    void signedIn();
    void reloadFavorites();
    void send(int type, const QStringList &numbers);

    std::function<bool()> m_shown;
    QPointer<StoreConnection> m_list;
    QStringList m_toAddAfterSignIn;
    int m_operations = 0;
};
