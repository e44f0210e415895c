/*
 * Turns selected rows into material numbers, sends them to the store as add or remove requests,
 * and fetches the favourites list into the result list. An addition or a list load first checks
 * the sign-in; m_toAddAfterSignIn tells signedIn() which of the two was waiting, so both entry
 * points clear it at the start. A new list request abandons the previous one, while add and remove
 * requests may run side by side and are counted. An accepted removal loads the list again.
 */
#include "store/storefavoritescontroller.h"

#include "additions/localization.h"
#include "store/storecontroller.h"
#include "store/storeitems.h"
#include "store/storerequest.h"
#include "store/storeresultmodel.h"
#include "store/storesession.h"
#include "store/storesignincontroller.h"

#include <QSet>

namespace {

StoreFavoritesController *s_shared = nullptr;

QString number(const QVariantMap &infos)
{
    return infos.value(QStringLiteral("materialnr")).toString();
}

} // namespace

// Created on first use without a parent, so it lives until resetShared(); a reference kept across
// that call dangles.
StoreFavoritesController &StoreFavoritesController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreFavoritesController;
    return *s_shared;
}

void StoreFavoritesController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreFavoritesController::StoreFavoritesController() = default;

QStringList StoreFavoritesController::materialNumbers(const StoreResultModel &model, const QModelIndexList &rows)
{
    QModelIndexList sorted;
    for (const QModelIndex &row : rows)
        if (row.isValid())
            sorted.append(row.siblingAtColumn(0));
    // Row order: by the rows' paths from the root.
    const auto path = [](QModelIndex index) {
        // A row's path lists the row numbers from the top level down: the third child of the
        // second top row has {1, 2}. Lists compare element by element, so {1} comes before {1, 2}
        // and that before {2}, which puts a parent ahead of its children.
        QList<int> rowsFromRoot;
        for (; index.isValid(); index = index.parent())
            rowsFromRoot.prepend(index.row());
        return rowsFromRoot;
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&path](const QModelIndex &a, const QModelIndex &b) { return path(a) < path(b); });

    QStringList numbers;
    QSet<QString> seen;
    // Drops empty numbers and repeats, keeping the first place a number had. With a family of
    // weights A and B selected together with its weight B, the family adds A and B and the later B
    // is skipped.
    const auto add = [&](const QString &text) {
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            numbers.append(text);
        }
    };
    for (const QModelIndex &row : std::as_const(sorted)) {
        switch (model.kindAt(row)) {
        case StoreResultModel::Kind::Family:
            for (const auto &weight : static_cast<const StoreLibraryFamily *>(model.itemAt(row))->weights())
                add(number(weight->infos()));
            break;
        case StoreResultModel::Kind::Weight:
            add(number(*model.infosAt(row)));
            break;
        case StoreResultModel::Kind::PackMember:
            // A pack's member is sold only with its pack.
            if (const auto *member = static_cast<const StoreLibraryValuePack *>(model.itemAt(row)); member->parent())
                add(number(member->parent()->infos()));
            break;
        default:
            break;
        }
    }
    return numbers;
}

void StoreFavoritesController::loadFavorites()
{
    // Without this, signedIn() would find numbers left from an earlier addition and send those
    // again instead of loading the list.
    m_toAddAfterSignIn.clear();
    if (StoreSignInController::sharedController().signedIn())
        signedIn();
    else
        signInFirst(true);
}

void StoreFavoritesController::addToFavorites(const StoreResultModel &model, const QModelIndexList &rows)
{
    addToFavorites(materialNumbers(model, rows));
}

void StoreFavoritesController::removeFromFavorites(const StoreResultModel &model, const QModelIndexList &rows)
{
    removeFromFavorites(materialNumbers(model, rows));
}

void StoreFavoritesController::addToFavorites(const QStringList &materialNumbers)
{
    // Cleared ahead of the empty check, so even an empty call forgets an addition that still
    // waited for the sign-in.
    m_toAddAfterSignIn.clear();
    if (materialNumbers.isEmpty())
        return;
    if (StoreSignInController::sharedController().signedIn()) {
        send(21, materialNumbers);
        return;
    }
    // Kept until the customer has signed in through the sheet.
    m_toAddAfterSignIn = materialNumbers;
    signInFirst(false);
}

void StoreFavoritesController::removeFromFavorites(const QStringList &materialNumbers)
{
    if (!materialNumbers.isEmpty())
        send(22, materialNumbers);
}

// With silently set, a sign-in without the sheet is tried first, and the sheet opens just when
// that reports the sign-in invalid; an error merely clears the progress text. Without it the sheet
// opens at once.
void StoreFavoritesController::signInFirst(bool silently)
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    // Copied into silentSignInInvalid below, since that callback can run after this function has
    // returned.
    const auto sheet = [this] {
        StoreSignInController::Delegate delegate;
        delegate.context = this;
        delegate.signInDidSucceed = [this] { signedIn(); };
        delegate.signInDidCancel = [this] {
            if (m_toAddAfterSignIn.isEmpty())
                emit signInCancelled();
        };
        StoreSignInController::sharedController().signInWithDelegate(delegate);
    };
    if (!silently) {
        sheet();
        return;
    }
    StoreSignInController::Delegate delegate;
    delegate.context = this;
    delegate.silentSignInStarted = [this] { emit progressText(localizedString("Connecting...")); };
    delegate.silentSignInInvalid = [this, sheet] {
        emit progressText(QString());
        sheet();
    };
    delegate.silentSignInDone = [this] {
        emit StoreSignInController::sharedController().signedInNotice();
        signedIn();
    };
    delegate.silentSignInError = [this] { emit progressText(QString()); };
    signIn.silentlySignInAndNotify(delegate);
}

void StoreFavoritesController::signedIn()
{
    if (!m_toAddAfterSignIn.isEmpty()) {
        // The kept fonts stay until the next list or addition.
        send(21, m_toAddAfterSignIn);
        return;
    }
    // Empties the result list before the request goes out, so the previous item's fonts don't
    // stand there while the favourites are on their way.
    StoreController::sharedController().setRootItem(nullptr, false);
    reloadFavorites();
}

void StoreFavoritesController::reloadFavorites()
{
    // A new list replaces the one on its way.
    if (m_list) {
        m_list->abandon();
        m_list->deleteLater();
    }
    emit progressText(localizedString("Connecting..."));
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::Favourites;
    m_list = StoreConnection::send(form, this, StoreConnection::Options{});
    connect(m_list, &StoreConnection::finished, this,
            [this, connection = m_list.data()](const StoreConnection::Result &result) {
                connection->deleteLater();
                // Cleared before the signals below, so a slot that asks loading() no longer counts
                // this request.
                m_list = nullptr;
                emit progressText(QString());
                if (!result.ok || result.data.isEmpty()) {
                    if (!result.ok)
                        StoreSession::requestError();
                    return;
                }
                // The customer has gone on to another item: the list is not wanted there.
                if (m_shown && !m_shown())
                    return;
                const auto reply = StoreReply::parse(result.data);
                const QVariantMap status = reply ? reply->value(QStringLiteral("status")).toMap() : QVariantMap();
                StoreSession::sharedSession().processStatus(status);
                // Stays null when the reply can't be parsed or its status code isn't 0. The views
                // switch and favoritesLoaded goes out all the same.
                std::shared_ptr<StoreItem> root;
                if (reply && StoreStatus::fromDictionary(status).code == 0) {
                    root = StoreItem::storeItemWithArray(reply->value(QStringLiteral("families")).toList(),
                                                         StoreSession::sharedSession().vatFactor());
                    StoreItems::reportRefusedItems(root->refusedCount());
                }
                StoreController &store = StoreController::sharedController();
                store.setRootItem(std::move(root), false);
                store.switchToViews(StoreController::ResultList, StoreController::NoView, StoreController::Preview);
                emit favoritesLoaded();
            });
}

// The type goes into the user info and comes back in operationFinished: 21 adds, another value
// builds a removal. The numbers travel as one comma-joined value, so "100" and "200" become
// "100,200".
void StoreFavoritesController::send(int type, const QStringList &numbers)
{
    emit progressText(localizedString("Connecting..."));
    StoreRequest::Form form;
    form.kind = type == 21 ? StoreRequest::Kind::AddToFavourites : StoreRequest::Kind::RemoveFromFavourites;
    form.values = {numbers.join(QLatin1Char(','))};
    StoreConnection::Options options;
    options.userInfo = QVariantMap{{QStringLiteral("type"), type}};
    StoreConnection *connection = StoreConnection::send(form, this, options);
    // A counter rather than a flag, because several additions and removals can be under way at
    // once.
    ++m_operations;
    connect(connection, &StoreConnection::finished, this,
            [this, type, connection](const StoreConnection::Result &result) {
                connection->deleteLater();
                --m_operations;
                emit progressText(QString());
                // Sent quietly: a failure tells the customer nothing.
                bool ok = false;
                if (result.ok && !result.data.isEmpty()) {
                    const auto reply = StoreReply::parse(result.data);
                    const QVariantMap status = reply ? reply->value(QStringLiteral("status")).toMap() : QVariantMap();
                    StoreSession::sharedSession().processStatus(status);
                    ok = reply && StoreStatus::fromDictionary(status).code == 0;
                }
                emit operationFinished(type, ok);
                // The list on show may still hold the removed fonts, so it is fetched anew; an
                // addition doesn't reload it.
                if (ok && type == 22)
                    reloadFavorites();
            });
}
