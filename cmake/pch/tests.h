// The test framework and the common Qt headers of the test programs, compiled once.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core.h"

#include <QProcess>
#include <QTemporaryDir>
