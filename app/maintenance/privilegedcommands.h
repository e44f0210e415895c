#pragma once

#include "../../tools/privhelper/protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The outcome of one run of the privileged helper.
struct HelperRun
{
    enum class Outcome {
        Succeeded,  // the helper ended with status 0
        Cancelled,  // the user dismissed the password dialog (no alert)
        Denied,     // the user may not run it, or authentication failed
        Failed,     // the helper ran and reported a failure: exitStatus
        NotStarted, // the helper, pkexec or polkit is missing or could not be started
    };
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = -1;
    QByteArray output;   // the helper's standard output (lists, the backup folder)
    QString errorOutput; // its standard error, for the report of a failure
    QString missing;     // when not started: what is missing and how to get it

    bool succeeded() const { return outcome == Outcome::Succeeded; }
};

// The one place that runs anything with administrator rights: the privileged helper's fixed
// commands, started through pkexec after the user's consent. The administrator-free mode is
// a polkit rule for the user that the helper writes (command 100); then pkexec asks for no
// password for the cleaning commands. There is no setuid program.
class AuthController
{
public:
    AuthController() = delete;

    // Beside the application: <prefix>/libexec/typarium/typarium-privhelper.
    static QString helperPath();
    // The polkit rule of the current user's administrator-free mode.
    static QString adminFreeRulePath();
    // On exactly when the rule exists for this user.
    static bool runsInAdminFreeMode();

    // Runs the command (privhelper::Command) with its arguments, each a separate argument, nothing through a
    // shell; blocks until the helper ends. A denial shows the "Authentication Error" alert;
    // a cancel shows nothing. What a failure means to the user is the caller's to say.
    static HelperRun runAuthenticatedWithCommand(int command,
                                                 const QStringList &arguments = QStringList());
    // Command 100.
    static HelperRun setAdminFreeMode(bool on);

    // A sentence for a failed run, for the caller's alert.
    static QString messageForRun(const HelperRun &run);

    // Tests: what stands in for pkexec (empty runs the helper directly) and the helper,
    // until reset with an empty helper.
    static void setLauncherForTesting(const QStringList &launcher, const QString &helper,
                                      const QString &rulesFolder = QString());
};
