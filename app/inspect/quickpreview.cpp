/*
 * Keeps the list of previewed files and the visibility flag, and announces changes of either by
 * signal. Toggling and selection changes both go through showForPaths(), where repeats are dropped
 * and unchanged lists are recognised.
 */
#include "inspect/quickpreview.h"

#include <QFileInfo>

QuickPreviewController &QuickPreviewController::shared()
{
    static QuickPreviewController instance;
    return instance;
}

bool QuickPreviewController::showForPaths(const QStringList &paths)
{
    QStringList unique = paths;
    unique.removeDuplicates(); // keeps the first of each, in a hash: linear
    if (unique == m_paths && m_visible)
        return false;
    // Paths are announced before visibility, so a window opening on the second signal already has
    // its files.
    if (unique != m_paths) {
        m_paths = unique;
        emit pathsChanged(m_paths);
    }
    if (!m_visible) {
        m_visible = true;
        emit visibilityChanged(true);
    }
    return true;
}

void QuickPreviewController::hide()
{
    m_paths.clear();
    emit pathsChanged(m_paths);
    if (m_visible) {
        m_visible = false;
        emit visibilityChanged(false);
    }
}

void QuickPreviewController::toggleForPaths(const QStringList &paths)
{
    if (m_visible)
        hide();
    else
        showForPaths(paths);
}

void QuickPreviewController::selectionChanged(const QStringList &paths)
{
    // While hidden, a new selection is ignored; toggleForPaths() receives the current one.
    if (m_visible)
        showForPaths(paths);
}

QString QuickPreviewController::titleForPath(const QString &path)
{
    return QFileInfo(path).fileName();
}
