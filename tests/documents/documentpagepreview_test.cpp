// The first page of a PDF document rendered through pdftoppm, and the failures it reports.
#include "documents/documentpagepreview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace documentpagepreview_test {

namespace {

// A one-page PDF, 200 × 100 points, with a black square in its left half.
QString writeOnePagePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(10, 10, 80, 80), Qt::black);
    painter.end();
    return path;
}

struct Outcome
{
    QImage page;
    QString error;
};

Outcome waitFor(QSignalSpy &spy)
{
    EXPECT_TRUE(spy.wait(20000));
    if (spy.isEmpty())
        return {};
    return {spy.first().at(1).value<QImage>(), spy.first().at(2).toString()};
}

} // namespace

TEST(DocumentPagePreview, RendersTheFirstPageAt72Dpi)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    const QString pdf = writeOnePagePdf(dir.filePath("page.pdf"));
    DocumentPagePreview preview;
    QSignalSpy spy(&preview, &DocumentPagePreview::finished);
    ASSERT_TRUE(preview.start(pdf));
    const Outcome outcome = waitFor(spy);
    ASSERT_FALSE(outcome.page.isNull()) << outcome.error.toStdString();
    EXPECT_NEAR(outcome.page.width(), 200, 1);
    EXPECT_NEAR(outcome.page.height(), 100, 1);
    EXPECT_LT(qGray(outcome.page.pixel(50, 50)), 60);
    EXPECT_GT(qGray(outcome.page.pixel(150, 50)), 200);
    EXPECT_EQ(spy.first().at(0).toString(), pdf);
    EXPECT_FALSE(preview.isRunning());

    // For a screen at ratio 2 the page has twice the pixels and says so.
    spy.clear();
    ASSERT_TRUE(preview.start(pdf, DocumentPagePreview::kTimeoutMs, 2));
    const Outcome sharp = waitFor(spy);
    EXPECT_NEAR(sharp.page.width(), 400, 2);
    EXPECT_EQ(sharp.page.devicePixelRatio(), 2);
}

TEST(DocumentPagePreview, BadDocumentsGiveAnErrorAndNoPage)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    DocumentPagePreview preview;
    // No PDF, or no file: nothing to render.
    EXPECT_FALSE(preview.start(write("text.rtf", "{\\rtf1 hello}")));
    EXPECT_FALSE(preview.start(dir.filePath("missing.pdf")));

    QSignalSpy spy(&preview, &DocumentPagePreview::finished);
    ASSERT_TRUE(preview.start(write("broken.pdf", "%PDF-1.4\n1 0 obj <<")));
    Outcome outcome = waitFor(spy);
    EXPECT_TRUE(outcome.page.isNull());
    EXPECT_FALSE(outcome.error.isEmpty());

    // A renderer that does not answer in time is stopped. It is one that never ends: the real
    // one, given a millisecond, can finish first on a loaded machine, and its page is then
    // rightly shown.
    const QString hung = dir.filePath(QStringLiteral("hung"));
    ASSERT_TRUE(QDir().mkpath(hung));
    QFile renderer(hung + QStringLiteral("/pdftoppm"));
    ASSERT_TRUE(renderer.open(QIODevice::WriteOnly));
    renderer.write("#!/bin/sh\nexec sleep 600\n");
    renderer.close();
    renderer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(hung) + ':' + path);
    spy.clear();
    QElapsedTimer clock;
    clock.start();
    const bool started = preview.start(writeOnePagePdf(dir.filePath("slow.pdf")), 200);
    qputenv("PATH", path);
    ASSERT_TRUE(started);
    outcome = waitFor(spy);
    EXPECT_TRUE(outcome.page.isNull());
    EXPECT_EQ(outcome.error, "Rendering the page took too long.");
    EXPECT_EQ(spy.size(), 1);
    EXPECT_LT(clock.elapsed(), 20000); // the renderer was stopped, not waited for
    EXPECT_FALSE(preview.isRunning());
}

} // namespace documentpagepreview_test
