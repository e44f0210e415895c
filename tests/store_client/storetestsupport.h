#pragma once

#include "../activation/importtestsupport.h"
#include "../peers/store/storeresources.h"
#include "../peers/store/storeservice.h"
#include "eventloop.h"
#include "zipwriter.h"

#include "additions/configuration.h"
#include "additions/corecontroller.h"
#include "additions/storelog.h"
#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "store/storeconnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

// Every text handed to the store log, in order.
struct StoreLogCapture
{
    QStringList texts;
    StoreLogCapture()
    {
        StoreLog::setSink([this](const QString &text, bool) { texts.append(text); });
    }
    ~StoreLogCapture() { StoreLog::setSink({}); }
};

// A store service with the application's addresses on it; nobody signed in.
struct StoreTest : ::testing::Test
{
    StoreService service;
    StoreResources resources{service.url()};
    StoreLogCapture log;

    ~StoreTest() override { CoreController::sharedController().setStoreSignInKey(QString()); }
};

// A zip archive with deflated entries, as bytes.
inline QByteArray zipBytes(const QList<ZipEntry> &entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    writeZip(path, entries);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline QByteArray fixtureBytes(const char *name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short request's dictionary, waited for here with the event loop turning.
inline std::optional<QVariantMap> dictionaryReply(const StoreRequest::Form &form)
{
    QObject context;
    std::optional<std::optional<QVariantMap>> answer;
    StoreConnection::dictionaryForRequest(form, &context, [&answer](const auto &reply) { answer = reply; });
    turnEventLoopUntil([&answer] { return answer.has_value(); });
    return answer.value_or(std::nullopt);
}

// A whole exchange, waited for the same way.
inline StoreConnection::Result exchange(const QUrl &url, const std::optional<QByteArray> &body,
                                        StoreConnection::Options options = {})
{
    QObject context;
    std::optional<StoreConnection::Result> result;
    QObject::connect(StoreConnection::start(url, body, QString(), &context, std::move(options)),
                     &StoreConnection::finished, &context,
                     [&result](const StoreConnection::Result &r) { result = r; });
    turnEventLoopUntil([&result] { return result.has_value(); });
    return result.value_or(StoreConnection::Result{});
}
