/*
 * Gives the tests of this folder the paths of installed system fonts and a way to get reference
 * values from a Python script.
 */
#pragma once

#include "../fontfile/glyphsupport.h"
#include "testenv.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace InspectTest {

// These paths exist only where the font packages are installed, so a test should skip itself when
// its file is missing.
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string kType1Face = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
inline const std::string kSymbolFace = "/usr/share/fonts/opentype/font-awesome/FontAwesome.otf";

// Runs a Python snippet with fontTools under Debian's Python; the script's output lines.
inline QStringList pythonLines(const QString &script, const QStringList &arguments = {})
{
    QProcess process;
    // The script finds the extra arguments from sys.argv[1] on.
    process.start(QString::fromStdString(TestPaths::python()),
                  QStringList{QStringLiteral("-c"), script} + arguments);
    process.waitForFinished(120000);
    // A failing script only logs its error text. Lines it printed before still come back.
    if (process.exitCode() != 0)
        qWarning("%s", process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                    Qt::SkipEmptyParts);
}

} // namespace InspectTest
