/*
 * Builds a small menu bar, installs the debug menu into it for different modes of the core
 * controller, and checks what appears. The menus are found by the tag property on their actions,
 * not by title, so the helpers search by tag. The first test covers the menu's place, its items
 * and the switch of stage; the second sends lines to the store log and waits for them in the debug
 * window.
 */
#include "additions/corecontroller.h"
#include "additions/storelog.h"
#include "shell/widgets/debugmenu.h"

#include "eventloop.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace debugmenu_test {

namespace {

// A menu bar like the main window's: the Tools menu carries the tag 300.
struct Bar
{
    QMainWindow window;
    // Taken from the window, so it must stay declared after it: members are initialised in the
    // order of declaration.
    QMenuBar *bar = window.menuBar();
    Bar()
    {
        for (const auto &[title, tag] : {std::pair{"File", 0}, std::pair{"Tools", 300}, std::pair{"Window", 0}})
            bar->addMenu(title)->menuAction()->setProperty("tag", tag);
    }
    QStringList titles() const
    {
        QStringList titles;
        for (QAction *action : bar->actions())
            titles << action->text();
        return titles;
    }
    // Null when no menu in the bar has the tag 900.
    QMenu *debugMenu() const
    {
        for (QAction *action : bar->actions())
            if (action->property("tag").toInt() == 900)
                return action->menu();
        return nullptr;
    }
};

// Searches depth first: an action's own tag is compared before its submenu is entered, and the
// first match wins. Null when neither the menu nor its submenus hold the tag.
QAction *itemTagged(QMenu *menu, int tag)
{
    for (QAction *action : menu->actions()) {
        if (action->property("tag").toInt() == tag)
            return action;
        if (action->menu())
            if (QAction *inner = itemTagged(action->menu(), tag))
                return inner;
    }
    return nullptr;
}

} // namespace

TEST(DebugMenu, OnlyInDeveloperOrTestModeAfterTheToolsMenu)
{
    {
        Bar plain;
        CoreController core(false, false);
        EXPECT_EQ(installDebugMenu(plain.bar, core, &plain.window), nullptr);
        // The titles come in bar order, so comparing the whole list checks the position too.
        EXPECT_EQ(plain.titles(), QStringList({"File", "Tools", "Window"}));
    }
    {
        Bar test;
        CoreController core(false, true);
        ASSERT_NE(installDebugMenu(test.bar, core, &test.window), nullptr);
        EXPECT_EQ(test.titles(), QStringList({"File", "Tools", "Debug", "Window"}));
        QMenu *menu = test.debugMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(itemTagged(menu, CoreController::Test), nullptr);
        EXPECT_EQ(itemTagged(menu, CoreController::Development), nullptr);
        // Live is the stage at the start; triggering Test below moves the controller and takes the
        // mark off Live.
        EXPECT_TRUE(itemTagged(menu, CoreController::Live)->isChecked());
        EXPECT_FALSE(itemTagged(menu, CoreController::kDeveloperOnlyTag)->isEnabled());
        itemTagged(menu, CoreController::Test)->trigger();
        EXPECT_EQ(core.currentStage(), CoreController::Test);
        EXPECT_FALSE(itemTagged(menu, CoreController::Live)->isChecked());
    }
}

TEST(DebugMenu, DeveloperModeShowsTheStoreLogInTheDebugWindow)
{
    Bar developer;
    CoreController core(true, false);
    DebugWindow *window = installDebugMenu(developer.bar, core, &developer.window);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(itemTagged(developer.debugMenu(), CoreController::Development), nullptr);
    EXPECT_TRUE(itemTagged(developer.debugMenu(), CoreController::kDeveloperOnlyTag)->isEnabled());

    // The password's seven characters come out as eight stars, while the fields a and b on either
    // side stay as they were.
    TPXStoreLogRequest("a=1&data[password]=hunter2&b=2");
    TPXStoreLogResponse("OK");
    // The response is logged second, so the request is read only after this wait.
    EXPECT_TRUE(turnEventLoopUntil([&] { return window->responseView()->toPlainText() == "OK"; }, 5000));
    EXPECT_EQ(window->requestView()->toPlainText(), "a=1&data[password]=********&b=2");
    // Puts an empty sink in place before the window goes, so later log lines are not sent to it.
    StoreLog::setSink({});
}

} // namespace debugmenu_test
