#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// Reports of unexpected exceptions and crashes: written with a stack trace into the logs
// folder, offered to the user at the next start, and the decision which exceptions are
// harmless enough to pass.
namespace ErrorReports {

// The folder of the reports ("$XDG_STATE_HOME/Velmora/Typarium/logs").
QString reportsFolder();
// Makes std::terminate and the fatal signals write a report before the process ends. Call
// once, early, on the main thread.
void install();
// Writes a report; the path of the file, empty when it could not be written.
QString writeReport(const QString &description);
// Reports of earlier runs not yet offered, newest first.
QStringList pendingReports();
// The report has been offered: it is kept, but not offered again.
void markOffered(const QString &path);
// The first lines of a report, for the question.
QString summaryOfReport(const QString &path);

// Exceptions of the framework that are known to be harmless (by their name and reason).
bool shouldIgnoreException(const QString &name, const QString &reason);

// The text of a report: "PreferencesId: ..." and the description with the call stack.
QString reportText(const QString &description);

} // namespace ErrorReports

// The restart helper: the executable started with "--relaunch-after PID" waits for that
// process to end and then starts the application again in its place.
namespace Relauncher {
inline constexpr const char *kOption = "--relaunch-after";
// Starts the helper for this process; the caller then quits. False when it could not start.
bool relaunchAfterQuit();
// The helper's own work; answers the exit status. Never returns when the exec succeeds.
int runHelper(qint64 pid, const QString &executable);
} // namespace Relauncher
