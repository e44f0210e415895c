#pragma once

#include <QString>

#include <exception>

// The report text of an unexpected exception: its name and reason and the current call stack,
// with a command line for addr2line for the frames of the application's own executable.
QString descriptionWithStackTrace(const QString &name, const QString &reason);
QString descriptionWithStackTrace(const std::exception &exception);
