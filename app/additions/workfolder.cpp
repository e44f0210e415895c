/*
 * Makes a uniquely named hidden folder through mkdtemp and deletes it recursively on destruction;
 * if creation fails, the path stays empty.
 */
#include "additions/workfolder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

WorkFolder::WorkFolder(const QString &parent, const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.") + prefix + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()))
        m_path = QFile::decodeName(pattern);
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}
