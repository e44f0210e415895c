/*
 * Runs pdftoppm as a child process on page one of a document and hands the resulting PNG back as
 * an image. A request goes through start(), which clears the previous one; the process's end, its
 * failure to start or the time-out then leads to done(). That method tears everything down through
 * cancel() and only then emits the signal.
 */
#include "documents/documentpagepreview.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

DocumentPagePreview::DocumentPagePreview(QObject *parent) : QObject(parent) {}

DocumentPagePreview::~DocumentPagePreview() { cancel(); }

bool DocumentPagePreview::canPreview(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Readers accept the header anywhere in the first kilobyte.
    return file.read(1024).contains("%PDF-");
}

bool DocumentPagePreview::start(const QString &path, int timeoutMs, double pixelRatio)
{
    // The ratio sets the resolution: 2 gives 144 dpi, and anything above 4 counts as 4, so at most
    // 288 dpi.
    const double ratio = std::clamp(pixelRatio, 1.0, 4.0);
    cancel();
    if (!canPreview(path))
        return false;
    m_path = path;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (program.isEmpty()) {
        // Posted through the event loop, so the caller gets its true before the signal arrives.
        QTimer::singleShot(0, this, [this] { done({}, tr("The page renderer pdftoppm is not installed.")); });
        return true;
    }
    m_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/typarium-page-XXXXXX"));
    if (!m_folder->isValid()) {
        QTimer::singleShot(0, this, [this] { done({}, tr("No temporary folder for the page.")); });
        return true;
    }
    m_process = new QProcess(this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    const QString prefix = m_folder->filePath(QStringLiteral("page"));
    // done() disconnects the process before it is killed: one answer only.
    connect(m_timer, &QTimer::timeout, this, [this] { done({}, tr("Rendering the page took too long.")); });
    connect(m_process, &QProcess::finished, this, [this, prefix, ratio](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            done({}, tr("The page could not be rendered."));
            return;
        }
        QImageReader reader(prefix + QStringLiteral(".png"));
        // In megabytes: a page of 4096 by 4096 pixels at four bytes each takes 64.
        reader.setAllocationLimit(256);
        QImage page = reader.read();
        page.setDevicePixelRatio(ratio);
        done(page, page.isNull() ? tr("The page could not be read.") : QString());
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash also emits finished, which reports it; only a process that never started has to
        // be answered here.
        if (error == QProcess::FailedToStart)
            done({}, tr("The page renderer could not be started."));
    });
    const QString size = QString::number(kMaximumPixels);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -singlefile the output is the prefix plus ".png", without a page number, which is the
    // name read back above.
    m_process->start(program, {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                               QString::number(qRound(72 * ratio)), QStringLiteral("-f"), QStringLiteral("1"),
                               QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-x"),
                               QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                               QStringLiteral("-W"), size, QStringLiteral("-H"), size,
                               QFileInfo(path).absoluteFilePath(), prefix});
    m_timer->start(timeoutMs);
    return true;
}

// Emits nothing and may be called when idle. The process is disconnected first, since waiting for
// its end would otherwise deliver finished; it ends before the folder it writes to is deleted.
void DocumentPagePreview::cancel()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
        // Deleted later because done() can run inside this process's own signal.
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater(); // may be the sender of the time-out
        m_timer = nullptr;
    }
    delete m_folder;
    m_folder = nullptr;
}

void DocumentPagePreview::done(const QImage &page, const QString &error)
{
    // Copied because a receiver may call start() from the signal, which overwrites m_path.
    const QString path = m_path;
    cancel();
    emit finished(path, page, error);
}
