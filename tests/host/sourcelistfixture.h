#pragma once

#include "eventloop.h"

#include "activation/fontcontroller.h"
#include "sets/specialset.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Until no activation or deactivation worker runs.
inline bool waitForEngine()
{
    return turnEventLoopUntil([] { return !FontController::sharedController().isActivatingOrDeactivatingFonts(); });
}

// The source list's root as the application builds it for requests: "Sets", "Application
// Sets" and "Font Requests" with its "Global Requests" and "Plug-In Requests", handed to the
// engine.
struct RequestSourceList
{
    SpecialSet::Ptr root = SpecialSet::specialSetWithTitle(QString(), -1);
    SpecialSet::Ptr sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
    SpecialSet::Ptr applicationSets =
        SpecialSet::specialSetWithTitle(QStringLiteral("Application Sets"), 30);
    SpecialSet::Ptr requests = SpecialSet::specialSetWithTitle(QStringLiteral("Font Requests"), 50);
    SpecialSet::Ptr globalRequests =
        SpecialSet::specialSetWithTitle(QStringLiteral("Global Requests"), 51);
    SpecialSet::Ptr pluginRequests =
        SpecialSet::specialSetWithTitle(QStringLiteral("Plug-In Requests"), 52);

    RequestSourceList()
    {
        root->addSpecialSet(sets);
        root->addSpecialSet(applicationSets);
        requests->addSpecialSet(globalRequests);
        requests->addSpecialSet(pluginRequests);
        root->addSpecialSet(requests);
        FontController::sharedController().setSourceListRoot(root);
    }
    ~RequestSourceList() { FontController::sharedController().setSourceListRoot(nullptr); }
};
