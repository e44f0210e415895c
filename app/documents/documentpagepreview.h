#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QProcess;
class QTemporaryDir;
class QTimer;

// Renders the first page of a PDF document (also the PDF part of Illustrator files) to an
// image at 72 dpi times the screen's pixel ratio with poppler's pdftoppm, into a private temporary folder, with a time-out.
// One page at a time; a new request replaces the running one.
class DocumentPagePreview : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;
    // Larger pages are cut to this many pixels each way so a damaged page size can't
    // exhaust memory.
    static constexpr int kMaximumPixels = 4096;

    explicit DocumentPagePreview(QObject *parent = nullptr);
    ~DocumentPagePreview() override;

    // Whether the file begins like a PDF document.
    static bool canPreview(const QString &path);
    // False (and no signal) for a file that is no PDF.
    // The image has one point per pixel at ratio 1 and carries the ratio.
    bool start(const QString &path, int timeoutMs = kTimeoutMs, double pixelRatio = 1);
    void cancel();
    bool isRunning() const { return m_process != nullptr; }

signals:
    // A null image with a message when the page could not be rendered.
    void finished(const QString &path, const QImage &page, const QString &error);

private:
    void done(const QImage &page, const QString &error);

    QString m_path;
    QProcess *m_process = nullptr;
    QTemporaryDir *m_folder = nullptr;
    QTimer *m_timer = nullptr;
};
