/*
 * Picks a reader and a parser for a document by its file extension and returns the fonts found, or
 * a reason why it could not be read. Files are opened through one class that refuses anything not
 * regular or larger than a cap, then their bytes go straight to a parser or are first unpacked
 * from a zip member or a gzip stream. PDF is the exception: its parser takes over the open
 * descriptor. The optional stop flag is handed down to the reading, unpacking and PDF steps. The
 * one piece of shared state is the hook that runs when a file's size has been taken.
 */
#include "documents/documentfonts.h"

#include "documents/documentarchive.h"
#include "documents/pdffonts.h"
#include "documents/textdocuments.h"
#include "documents/xmpfonts.h"
#include "fontfile/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace DocumentFonts {

namespace {

// These are free functions without a QObject class behind them, so the translation context is
// named by hand.
QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFonts", text);
}

// The hook lives in a function-local static, so it exists from the first use on, whichever of the
// setter and the readers comes first.
std::function<void(const QString &)> &sizeTakenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QString changedWhileRead()
{
    return tr("The document changed while it was read.");
}

// A document opened for reading: only a regular file, so that a pipe, a device or a socket
// placed where a document is expected never blocks the scan.
class DocumentFile
{
public:
    // Each refusal returns early with m_error set, and that alone marks the file as unusable. The
    // hook runs only for a file that opened and fits its cap.
    DocumentFile(const QString &path, qint64 cap)
        : m_file(QFile::encodeName(path).toStdString())
    {
        if (m_file.refusal() == fontfile::FileRefusal::CannotOpen) {
            m_error = tr("The document cannot be read: %1")
                          .arg(QString::fromLocal8Bit(strerror(m_file.errorNumber())));
            return;
        }
        if (!m_file.isOpen()) {
            // Reached for refusals other than a failed open, where there is no errno text to show.
            m_error = tr("The document is not a regular file.");
            return;
        }
        m_size = qint64(m_file.size());
        if (m_size > cap) {
            // The shift turns bytes into whole megabytes: a cap of 67108864 bytes is shown as 64.
            m_error = tr("The document is larger than %1 MB.").arg(cap >> 20);
            return;
        }
        if (sizeTakenHook())
            sizeTakenHook()(path);
    }
    // The object holds one open descriptor that can be handed away, so a copy would leave two
    // owners of it.
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    // There is no separate flag: an empty message means success, so a new failure path must set a
    // text. It also turns false when readAll fails.
    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    qint64 size() const { return m_size; }
    // Hands the descriptor over to the caller.
    int release() { return m_file.release(); }

    // The bytes, copied rather than mapped, so that a file cut short while it is read cannot
    // fault; one cut short is refused rather than examined in part, and one that grows is read
    // to its size when opened.
    std::optional<QByteArray> readAll(const std::atomic<bool> *stop)
    {
        // Left uninitialised to save a fill; the array is returned only once the loop has
        // overwritten all m_size bytes. An empty file skips the loop and gives an empty array, not
        // a failure.
        QByteArray data(qsizetype(m_size), Qt::Uninitialized);
        qint64 done = 0;
        while (done < m_size) {
            // Checked before each read, so a cancelled scan waits for one block at most. A null
            // flag means the read cannot be cancelled.
            if (stop && *stop) {
                m_error = tr("The scan was cancelled.");
                return std::nullopt;
            }
            // Blocks are at most 4 MB, so a 10 MB file takes at least three reads (4, 4 and 2). A
            // read may return less than asked, hence done advances by n and not by the block size.
            const ssize_t n = ::read(m_file.descriptor(), data.data() + done,
                                     size_t(qMin(m_size - done, qint64(4) << 20)));
            // A signal interrupted the read before any byte arrived; going round again also looks
            // at the stop flag.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = tr("The document cannot be read: %1").arg(QString::fromLocal8Bit(strerror(errno)));
                return std::nullopt;
            }
            // End of file before m_size bytes means the file has shrunk since it was opened.
            if (n == 0) {
                m_error = changedWhileRead();
                return std::nullopt;
            }
            done += n;
        }
        return data;
    }

private:
    fontfile::RegularFile m_file;
    qint64 m_size = 0;
    QString m_error;
};

using Parser = ParseResult (*)(QByteArrayView);
using Stop = const std::atomic<bool> *;

// Writes to error only on failure, whether the opening or the reading failed.
std::optional<QByteArray> readDocument(const QString &path, qint64 cap, Stop stop, QString *error)
{
    DocumentFile file(path, cap);
    std::optional<QByteArray> data;
    if (file.ok())
        data = file.readAll(stop);
    if (!data)
        *error = file.error();
    return data;
}

ParseResult parseFile(const QString &path, qint64 cap, Parser parser, Stop stop)
{
    QString error;
    const std::optional<QByteArray> bytes = readDocument(path, cap, stop, &error);
    if (!bytes)
        return {{}, error};
    // The parser sees a view into bytes, which lives only until this function returns, so a result
    // must not point into it.
    return parser(*bytes);
}

// The file is not loaded here; the PDF parser gets the descriptor and the size. The size was
// stored at opening, so it stays right after release() whichever argument is evaluated first.
ParseResult parsePdf(const QString &path, Stop stop)
{
    DocumentFile file(path, kMaxPdfBytes);
    if (!file.ok())
        return {{}, file.error()};
    return fontsInPdfFile(file.release(), file.size(), stop);
}

// Two caps apply: one to the zip as it lies on disk, another to the unpacked member, since a small
// archive can expand to a huge one.
ParseResult parseMember(const QString &zipPath, const QString &member, Parser parser, Stop stop)
{
    QString error;
    const std::optional<QByteArray> bytes = readDocument(zipPath, kMaxBinaryDocumentBytes, stop,
                                                         &error);
    if (!bytes)
        return {{}, error};
    const std::optional<QByteArray> content = zipMember(*bytes, member, kMaxMemberBytes, &error,
                                                        stop);
    if (!content)
        return {{}, error};
    return parser(*content);
}

// As with a zip member, the compressed and the unpacked size are capped separately.
ParseResult parseGzipped(const QString &path, Parser parser, Stop stop)
{
    QString error;
    const std::optional<QByteArray> bytes = readDocument(path, kMaxTextDocumentBytes, stop, &error);
    if (!bytes)
        return {{}, error};
    const std::optional<QByteArray> content = gunzip(*bytes, kMaxMemberBytes, &error, stop);
    if (!content)
        return {{}, error};
    return parser(*content);
}

// False also for a folder or a file that cannot be opened, which sends package folders to the gzip
// branch of parseIWork. The hook runs for this opening too, so a zipped document reaches it twice:
// here and when its member is read.
bool isZipFile(const QString &path)
{
    // Any size: one too large for its kind is refused as the zip it is.
    DocumentFile file(path, std::numeric_limits<qint64>::max());
    if (!file.ok())
        return false;
    char head[4];
    // After release() nothing else closes the descriptor, so the close below must be reached on
    // every path. A file shorter than four bytes fails the length comparison and is no zip.
    const int fd = file.release();
    const bool zip = ::read(fd, head, sizeof head) == sizeof head
                     && isZipData(QByteArrayView(head, sizeof head));
    ::close(fd);
    return zip;
}

// Packages made on case-insensitive file systems may spell their members in any case.
QString memberOf(const QString &package, const QString &name)
{
    const QDir dir(package);
    if (dir.exists(name))
        return dir.filePath(name);
    // QDir name filters ignore case unless told otherwise, so "Index.xml.gz" is found for
    // "index.xml.gz". With no match the plain name is returned, and opening it then fails with a
    // proper reason.
    const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden);
    return found.isEmpty() ? dir.filePath(name) : dir.filePath(found.first());
}

// Older Pages and Keynote documents: a zip file, or a package with the compressed XML.
ParseResult parseIWork(const QString &path, const QString &zipMemberName,
                       const QString &packageMember, Stop stop)
{
    if (isZipFile(path))
        return parseMember(path, zipMemberName, fontsInXml, stop);
    return parseGzipped(memberOf(path, packageMember), fontsInXml, stop);
}

} // namespace

const QStringList &acceptedExtensions()
{
    // Each extension here needs a branch in fontInfosForFile; one without would be accepted and
    // then yield nothing.
    static const QStringList extensions = {
        QStringLiteral("rtf"),  QStringLiteral("rtfd"), QStringLiteral("pdf"),
        QStringLiteral("eps"),  QStringLiteral("svg"),  QStringLiteral("svgz"),
        QStringLiteral("pages"), QStringLiteral("indd"), QStringLiteral("idml"),
        QStringLiteral("icml"), QStringLiteral("icmt"), QStringLiteral("ai"),
        QStringLiteral("key")};
    return extensions;
}

bool isAcceptedDocument(const QString &path)
{
    return acceptedExtensions().contains(QFileInfo(path).suffix().toLower());
}

// The extension alone decides, in any case of letters. An empty optional means an unknown type,
// while a known document that fails gives a ParseResult with an error.
std::optional<ParseResult> fontInfosForFile(const QString &path, const std::atomic<bool> *stop)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"rtfd")
        return parseFile(memberOf(path, QStringLiteral("TXT.rtf")), kMaxTextDocumentBytes,
                         fontsInRtf, stop);
    if (extension == u"svgz")
        return parseGzipped(path, fontsInSvg, stop);
    if (extension == u"pages")
        return parseIWork(path, QStringLiteral("index.xml"), QStringLiteral("index.xml.gz"), stop);
    // A package folder may hold its XML uncompressed as presentation.apxl, which is tried first;
    // otherwise the document is a zip or a package with index.apxl.gz.
    if (extension == u"key") {
        const QString presentation = QDir(path).filePath(QStringLiteral("presentation.apxl"));
        if (QFileInfo(path).isDir() && QFileInfo::exists(presentation))
            return parseFile(presentation, kMaxTextDocumentBytes, fontsInXml, stop);
        return parseIWork(path, QStringLiteral("index.apxl"), QStringLiteral("index.apxl.gz"),
                          stop);
    }
    if (extension == u"idml")
        return parseMember(path, QStringLiteral("META-INF/metadata.xml"), fontsInXmp, stop);
    if (extension == u"rtf")
        return parseFile(path, kMaxTextDocumentBytes, fontsInRtf, stop);
    if (extension == u"pdf")
        return parsePdf(path, stop);
    if (extension == u"eps")
        return parseFile(path, kMaxEpsBytes, fontsInEps, stop);
    if (extension == u"svg")
        return parseFile(path, kMaxTextDocumentBytes, fontsInSvg, stop);
    if (extension == u"indd" || extension == u"icml" || extension == u"icmt" || extension == u"ai")
        return parseFile(path, kMaxBinaryDocumentBytes, fontsInXmp, stop);
    return std::nullopt;
}

// An empty function removes the hook, as callers test it before the call.
void setSizeTakenHook(std::function<void(const QString &)> hook)
{
    sizeTakenHook() = std::move(hook);
}

} // namespace DocumentFonts
