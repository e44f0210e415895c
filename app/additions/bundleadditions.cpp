/*
 * Derives the helper, plug-in and private library paths from the executable's directory as text,
 * with a single look at the disk to choose the plug-in folder.
 */
#include "additions/bundleadditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString withExtension(const QString &path, const QString &extension)
{
    return extension.isEmpty() ? path : path + QLatin1Char('.') + extension;
}

} // namespace

Bundle Bundle::mainBundle()
{
    return Bundle(QCoreApplication::applicationDirPath());
}

Bundle::Bundle(const QString &executableDirectory) : m_directory(executableDirectory)
{
    // Trailing slashes go so that the joined paths have no double ones; the size test keeps the
    // root "/" whole.
    while (m_directory.size() > 1 && m_directory.endsWith(QLatin1Char('/')))
        m_directory.chop(1);
}

QString Bundle::pathForHelper(const QString &name, const QString &extension) const
{
    // For "/opt/x/bin" and "tool" this gives "/opt/x/libexec/typarium/tool"; cleanPath() resolves
    // the ".." as text.
    return withExtension(QDir::cleanPath(m_directory + QStringLiteral("/../libexec/typarium/") + name),
                         extension);
}

QString Bundle::privateLibraryDirectory() const
{
    return QDir::cleanPath(m_directory + QStringLiteral("/../lib/typarium"));
}

QString Bundle::pathForPlugin(const QString &name, const QString &extension) const
{
    const QString beside = m_directory + QStringLiteral("/plugins");
    const QString folder = QFileInfo(beside).isDir() ? beside
                                                     : privateLibraryDirectory() + QStringLiteral("/plugins");
    return withExtension(folder + QLatin1Char('/') + name, extension);
}
