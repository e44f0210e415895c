#include "openedurls.h"

#include <QDesktopServices>
#include <QFile>

OpenedUrls::OpenedUrls() : m_savedPath(qgetenv("PATH"))
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    QFile script(m_programs.filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly)) {
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(m_programs.filePath(QStringLiteral("noted"))).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", (m_programs.path() + QLatin1Char(':')).toUtf8() + m_savedPath);
    // The stand-in runs in a process of its own: what it noted is looked at as the tests wait.
    connect(&m_look, &QTimer::timeout, this, &OpenedUrls::readNoted);
    m_look.start(20);
}

OpenedUrls::~OpenedUrls()
{
    qputenv("PATH", m_savedPath);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void OpenedUrls::readNoted()
{
    QFile noted(m_programs.filePath(QStringLiteral("noted")));
    if (!noted.open(QIODevice::ReadOnly) || noted.size() <= m_read)
        return;
    noted.seek(m_read);
    const QByteArray added = noted.readAll();
    // Whole lines only: the stand-in may be writing the next one.
    const qsizetype end = added.lastIndexOf('\n') + 1;
    m_read += end;
    for (const QByteArray &line : added.left(end).split('\n'))
        if (!line.trimmed().isEmpty())
            urls << QUrl(QString::fromUtf8(line.trimmed()));
}
