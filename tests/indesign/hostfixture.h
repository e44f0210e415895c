#pragma once

// The plug-in's logic over the host in memory, with no application on this machine: any
// request would first raise the not-found alert. The font suite starts and ends empty.
#include "fakehost.h"
#include "idfontsuite.h"
#include "idhelpers.h"
#include "tpxcontroller.h"

#include <gtest/gtest.h>

class FakeHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Helpers::setSession(&session);
        TPX::TPXController::setLaunchCommand({"false"});
        TPX::TPXController::setLaunchTimeout(3000);
        TPX::IDFontSuite::getFontSuite(true);
    }
    void TearDown() override
    {
        TPX::IDFontSuite::getFontSuite(true);
        Helpers::setSession(nullptr);
    }

    FakeSession session;
    FakeDocument document;
};
