#pragma once
// The targets over the application's model run, as the tests do, in a private HOME with a
// QCoreApplication. The replay test's main provides both; the fuzzer makes them once.
#include "library/dbcontroller.h"

#include <QCoreApplication>

#ifdef TYPARIUM_FUZZER
#include "testenv.h"
#endif

namespace FuzzSupport {

inline void ensureApplication()
{
#ifdef TYPARIUM_FUZZER
    static const bool ready = [] {
        static ScopedTestHome home;
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        return true;
    }();
    (void)ready;
#endif
}

// The application with an empty library, made once.
inline void ensureLibrary()
{
    ensureApplication();
    static const bool library = [] {
        DBController &db = DBController::sharedController();
        db.checkIfIsFirstStart();
        if (db.transactionIsRunning())
            db.commitTransaction();
        return true;
    }();
    (void)library;
}

} // namespace FuzzSupport
