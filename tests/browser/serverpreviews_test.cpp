#include "browser/serverpreviews.h"

#include "../peers/previewpeer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace serverpreviews_test {

namespace {

QList<ServerPreviewQueue::Item> itemsNamed(int count)
{
    QList<ServerPreviewQueue::Item> items;
    for (int i = 0; i < count; ++i)
        items.append({nullptr, QStringLiteral("Face%1").arg(i), true});
    return items;
}

QList<int> allRows(int count)
{
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows.append(i);
    return rows;
}

// The queue's fetch against the loopback peer: GET base + "?font=<name>&settings=<key>"
// answering an image body.
ServerPreviewQueue::Fetch httpFetch(const QUrl &base)
{
    return [base](const ServerPreviewQueue::Item &item, const QString &settingsKey, int timeoutMs,
                  const std::atomic_bool &cancelled) -> std::optional<QImage> {
        // The worker's own manager and event loop: the main thread never waits for a server.
        QNetworkAccessManager manager;
        QUrl url = base;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("font"), item.name);
        query.addQueryItem(QStringLiteral("settings"), settingsKey);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled)
                reply->abort();
        });
        poll.start(25);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline.start(timeoutMs);
        if (!reply->isFinished())
            loop.exec();
        std::optional<QImage> result;
        if (reply->error() == QNetworkReply::NoError && !cancelled) {
            const QByteArray body = reply->readAll();
            result = body.isEmpty() ? QImage() : QImage::fromData(body);
        }
        delete reply;
        return result;
    };
}

} // namespace

TEST(ServerPreviews, VisibleRowsFirstAtMostThreeAtATime)
{
    PreviewPeer peer;
    peer.setDefaultDelay(150);
    ServerPreviewQueue queue(httpFetch(peer.url()), 5000);
    QList<ServerPreviewQueue::Item> items = itemsNamed(10);
    items[4].eligible = false; // a Type 1 face, say: never fetched
    queue.restart(items, QStringLiteral("24pt"));
    queue.setVisibleRows(7, 9);
    queue.requestRows(allRows(10));
    EXPECT_EQ(queue.stateOfRow(4), ServerPreviewQueue::State::Empty);
    QSignalSpy arrived(&queue, &ServerPreviewQueue::imageArrived);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 9; }, 15000));
    ASSERT_GE(peer.askedFor().size(), 3);
    QStringList firstThree = peer.askedFor().mid(0, 3);
    firstThree.sort();
    EXPECT_EQ(firstThree, (QStringList{"Face7", "Face8", "Face9"}));
    EXPECT_FALSE(peer.askedFor().contains(QStringLiteral("Face4")));
    EXPECT_EQ(queue.imageOfRow(8).pixel(0, 0), PreviewPeer::pictureFor("Face8").pixel(0, 0));
    EXPECT_EQ(queue.stateOfRow(8), ServerPreviewQueue::State::Done);
}

TEST(ServerPreviews, ARestartDropsStaleResults)
{
    PreviewPeer peer;
    peer.setDefaultDelay(300);
    ServerPreviewQueue queue(httpFetch(peer.url()), 5000);
    QSignalSpy arrived(&queue, &ServerPreviewQueue::imageArrived);
    queue.restart(itemsNamed(3), QStringLiteral("24pt"));
    queue.requestRows(allRows(3));
    // The old fetches are under way (a fixed pause may end before a loaded machine sent them).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.askedFor().isEmpty(); }, 15000));
    QList<ServerPreviewQueue::Item> others{{nullptr, QStringLiteral("Other"), true}};
    queue.restart(others, QStringLiteral("36pt"));
    peer.setDefaultDelay(0);
    queue.requestRows({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.stateOfRow(0) == ServerPreviewQueue::State::Done; }, 10000));
    QTest::qWait(400); // the old answers come in and are dropped
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(queue.imageOfRow(0).pixel(0, 0), PreviewPeer::pictureFor("Other").pixel(0, 0));
}

TEST(ServerPreviews, AHangingServerTimesOutAndLeavesNoThreadBlocked)
{
    PreviewPeer peer;
    peer.setHang(QStringLiteral("Face0"));
    peer.setHang(QStringLiteral("Face1"));
    peer.setHang(QStringLiteral("Face2"));
    // Long enough for a loaded machine to answer the face that does not hang.
    auto queue = std::make_unique<ServerPreviewQueue>(httpFetch(peer.url()), 1500);
    queue->restart(itemsNamed(4), QStringLiteral("24pt"));
    queue->requestRows(allRows(4));
    // Three workers hang on three faces; the fourth face gets its turn once they time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->stateOfRow(3) == ServerPreviewQueue::State::Done; }, 15000));
    EXPECT_FALSE(queue->imageOfRow(3).isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->runningFetches() == 0; }, 5000));
    EXPECT_TRUE(queue->imageOfRow(0).isNull());
    // Hanging again, then the queue goes: it does not wait for the server.
    queue->restart(itemsNamed(1), QStringLiteral("36pt"));
    queue->requestRows({0});
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    queue.reset();
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace serverpreviews_test
