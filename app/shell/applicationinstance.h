#pragma once

#include <QDBusContext>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

// One Typarium per user. The first start owns the bus name "com.velmora.Typarium" (the
// endpoint of the host plug-ins) and serves this object beside it; a later start hands its
// files and addresses to it and ends before it touches the library. A lock file beside the
// library keeps a second start away from the database where no session bus exists.
class ApplicationInstance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium.Application")
public:
    enum Role { Primary, Secondary, Refused, Unwritable };

    static QString objectPath() { return QStringLiteral("/com/velmora/Typarium/Application"); }
    static QString interfaceName() { return QStringLiteral("com.velmora.Typarium.Application"); }

    explicit ApplicationInstance(QObject *parent = nullptr);
    ~ApplicationInstance() override;

    // Claims the bus name and the library lock. Secondary: another instance runs and
    // answers on the bus; Refused: another instance holds the library without a bus;
    // Unwritable: the library folder cannot be written (`why` says why), so no instance
    // can keep its library there.
    Role claim(QString *why = nullptr);
    // Hands the arguments to the running instance; false with the reason when it fails
    // (`refused`: the instance answered that it cannot take them now).
    static bool forward(const QStringList &arguments, QString *error = nullptr, bool *refused = nullptr);
    // Hands a web address to the running instance's web preview (empty: the copied text).
    static bool forwardWebPreview(const QString &text, QString *error = nullptr, bool *refused = nullptr);
    // Command-line arguments as the running instance takes them: absolute paths (also from
    // "file:" addresses) and "tpx:" addresses; anything else is dropped.
    static QStringList normalizedArguments(const QStringList &arguments,
                                           const QString &workingDirectory);
    // Splits normalized arguments into file paths and "tpx:" addresses.
    static void splitArguments(const QStringList &arguments, QStringList *paths,
                               QStringList *addresses);

    // Why the running instance cannot take these files now (a backup while another is being
    // restored); empty when it takes them. Asked as a later start hands them over.
    std::function<QString(const QStringList &paths)> refusal;
    // The error a later start gets with that reason.
    static QString refusedError() { return QStringLiteral("com.velmora.Typarium.Error.Refused"); }

public slots:
    // From a later start: its normalized arguments; none asks to show the main window. The
    // later start is answered at once: the files are opened afterwards, behind whatever
    // window waits for the user now.
    void Open(const QStringList &arguments);
    // The web preview on a web address, as the text service opens it; an empty text asks
    // for the copied text (the desktop entry's action).
    void OpenWebPreview(const QString &text);

signals:
    void openRequested(const QStringList &paths, const QStringList &addresses);
    void webPreviewRequested(const QString &text);

private:
    // Calls from the bus come only from this user's programs.
    bool callerIsThisUser();

    bool m_registered = false;
    std::unique_ptr<QLockFile> m_lock;
};
