// The test programs that drive windows: the widget headers and QTest besides.
#pragma once
#include "tests.h"
#include "widgets.h"

#include <QSignalSpy>
#include <QTest>
