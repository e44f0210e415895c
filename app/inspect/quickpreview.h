#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The files shown in the application's quick preview window and whether it is shown; the
// window follows through the signals.
class QuickPreviewController : public QObject
{
    Q_OBJECT
public:
    static QuickPreviewController &shared();
    explicit QuickPreviewController(QObject *parent = nullptr) : QObject(parent) {}

    const QStringList &paths() const { return m_paths; }
    bool isVisible() const { return m_visible; }
    // Shows the files; false when the same files are already shown.
    bool showForPaths(const QStringList &paths);
    void hide();
    // Space in a list: hides when shown, else shows the selection's files.
    void toggleForPaths(const QStringList &paths);
    // A new selection while shown.
    void selectionChanged(const QStringList &paths);
    static QString titleForPath(const QString &path);

signals:
    void pathsChanged(const QStringList &paths);
    void visibilityChanged(bool visible);

private:
    QStringList m_paths;
    bool m_visible = false;
};
