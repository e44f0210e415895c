#pragma once
// A real library for the document fonts tests: the OpenType and Type 1 forms of one face and
// a TrueType face, imported and inactive.
#include "../activation/fontconfigview.h"
#include "../activation/importtestsupport.h"

#include <QTemporaryDir>

// A library with the OpenType and Type 1 forms of one face and a TrueType face.
struct DocumentTestLibrary : ImportTestLibrary
{
    ScriptedPrompt prompt;
    QTemporaryDir folder{QDir::homePath() + QStringLiteral("/import-XXXXXX")};

    DocumentTestLibrary()
    {
        for (const char *name : {"TypariumSans-Bold.otf", "TypariumSans-Bold.pfb",
                                 "TypariumSans-Bold.afm", "TypariumSans-Bold.pfm",
                                 "TypariumTest-Regular.ttf"})
            EXPECT_TRUE(QFile::copy(fixturePath(name), folder.filePath(name))) << name;
        UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("activateWhileImporting"));
        FontController::ImportArguments args;
        args.folders = {folder.path()};
        FontController::sharedController()._importFontsInThreadWithArgs(args);
    }
};

