/*
 * Builds containers and faces through the library's own row constructors, so tests can choose
 * format, path and names freely without a file or a database behind them. It also runs an external
 * program and returns what it printed.
 */
#pragma once

#include "library/font.h"
#include "library/fontcontainer.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <string>
#include <vector>

// Library objects made from database rows, without a database: a container of the format
// at the path with faces of the given PostScript names.
namespace FaceDataTest {

inline FontContainerPtr container(int format, const QString &path, const QStringList &psNames,
                                  quint64 containerID = 1)
{
    // One string per column: "0" for numbers, then empty for the text columns. The size must match
    // the 41 passed below.
    std::vector<std::string> values(41, "0");
    values[0] = std::to_string(containerID);
    values[2] = path.toStdString();
    values[4] = std::to_string(format);
    for (int text : {3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 22, 24, 32, 33, 34, 36, 37, 38,
                     39, 40})
        values[text] = "";
    // Taken only once the strings are final, since changing them could leave these pointers
    // dangling.
    std::vector<const char *> pointers;
    for (const std::string &value : values)
        pointers.push_back(value.c_str());
    FontContainerPtr c = FontContainer::containerFromPlainArray(pointers.data(), 41);
    FontList fonts;
    for (const QString &psName : psNames) {
        std::vector<std::string> row(21, "");
        row[0] = std::to_string(containerID);
        // The PostScript name fills two columns of the face's row.
        row[2] = psName.toStdString();
        row[3] = psName.toStdString();
        for (int number : {7, 8, 10, 11, 12, 13, 18, 19, 20})
            row[number] = "0";
        std::vector<const char *> rowPointers;
        for (const std::string &value : row)
            rowPointers.push_back(value.c_str());
        fonts.append(Font::fontFromPlainArray(rowPointers.data(), 21));
    }
    c->_finishWithFonts(fonts, false, true);
    return c;
}

inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits without a limit. Only standard output is returned, so a program that cannot start
    // gives an empty string.
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace FaceDataTest
