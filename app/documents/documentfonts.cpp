#include "documents/documentfonts.h"

#include "documents/documentarchive.h"
#include "documents/pdffonts.h"
#include "documents/textdocuments.h"
#include "documents/xmpfonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DocumentFonts {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFonts", text);
}

// The file's bytes, mapped rather than copied: documents can be large.
class DocumentBytes
{
public:
    explicit DocumentBytes(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_error = tr("The document cannot be read: %1").arg(m_file.errorString());
            return;
        }
        const qint64 size = m_file.size();
        if (size > kMaxDocumentBytes) {
            m_error = tr("The document is larger than %1 MB.").arg(kMaxDocumentBytes >> 20);
            return;
        }
        if (size == 0)
            return;
        const uchar *bytes = m_file.map(0, size);
        if (bytes) {
            m_data = QByteArrayView(reinterpret_cast<const char *>(bytes), size);
        } else {
            m_copy = m_file.readAll();
            m_data = m_copy;
        }
    }
    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    QByteArrayView data() const { return m_data; }

private:
    QFile m_file;
    QByteArray m_copy;
    QByteArrayView m_data;
    QString m_error;
};

using Parser = ParseResult (*)(QByteArrayView);

ParseResult parseFile(const QString &path, Parser parser)
{
    const DocumentBytes bytes(path);
    if (!bytes.ok())
        return {{}, bytes.error()};
    return parser(bytes.data());
}

ParseResult parseMember(const QString &zipPath, const QString &member, Parser parser)
{
    const DocumentBytes bytes(zipPath);
    if (!bytes.ok())
        return {{}, bytes.error()};
    QString error;
    const std::optional<QByteArray> content = zipMember(bytes.data(), member, kMaxMemberBytes,
                                                        &error);
    if (!content)
        return {{}, error};
    return parser(*content);
}

ParseResult parseGzipped(const QString &path, Parser parser)
{
    const DocumentBytes bytes(path);
    if (!bytes.ok())
        return {{}, bytes.error()};
    QString error;
    const std::optional<QByteArray> content = gunzip(bytes.data(), kMaxMemberBytes, &error);
    if (!content)
        return {{}, error};
    return parser(*content);
}

bool isZipFile(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && isZipData(file.read(4));
}

// Packages made on case-insensitive file systems may spell their members in any case.
QString memberOf(const QString &package, const QString &name)
{
    const QDir dir(package);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden);
    return found.isEmpty() ? dir.filePath(name) : dir.filePath(found.first());
}

// Older Pages and Keynote documents: a zip file, or a package with the compressed XML.
ParseResult parseIWork(const QString &path, const QString &zipMemberName,
                       const QString &packageMember)
{
    if (isZipFile(path))
        return parseMember(path, zipMemberName, fontsInXml);
    return parseGzipped(memberOf(path, packageMember), fontsInXml);
}

ParseResult parseIdml(const QString &path)
{
    return parseMember(path, QStringLiteral("META-INF/metadata.xml"), fontsInXmp);
}

} // namespace

const QStringList &acceptedExtensions()
{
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

std::optional<ParseResult> fontInfosForFile(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"rtfd")
        return parseFile(memberOf(path, QStringLiteral("TXT.rtf")), fontsInRtf);
    if (extension == u"svgz")
        return parseGzipped(path, fontsInSvg);
    if (extension == u"pages")
        return parseIWork(path, QStringLiteral("index.xml"), QStringLiteral("index.xml.gz"));
    if (extension == u"key") {
        const QString presentation = QDir(path).filePath(QStringLiteral("presentation.apxl"));
        if (QFileInfo(path).isDir() && QFileInfo::exists(presentation))
            return parseFile(presentation, fontsInXml);
        return parseIWork(path, QStringLiteral("index.apxl"), QStringLiteral("index.apxl.gz"));
    }
    if (extension == u"idml")
        return parseIdml(path);
    if (extension == u"rtf")
        return parseFile(path, fontsInRtf);
    if (extension == u"pdf")
        return parseFile(path, fontsInPdf);
    if (extension == u"eps")
        return parseFile(path, fontsInEps);
    if (extension == u"svg")
        return parseFile(path, fontsInSvg);
    if (extension == u"indd" || extension == u"icml" || extension == u"icmt" || extension == u"ai")
        return parseFile(path, fontsInXmp);
    return std::nullopt;
}

} // namespace DocumentFonts
