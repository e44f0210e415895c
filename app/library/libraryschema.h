#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// The tables and columns the program reads from a library database, by name and type. A
// library that comes from outside (a restored backup, an imported configuration) is checked
// against them before it takes the place of anything of ours: one that lacks a table or a
// column would be read with errors at every start.
namespace LibrarySchema {

// Oldest generation that the start-up still brings up to date.
constexpr int kOldestGeneration = 15;

// A table's ordinary columns as a database declares them: name and declared type.
using Columns = QList<QPair<QString, QString>>;
// The columns of a plain table of the database, none when it holds no such table.
using ColumnsOf = std::function<Columns(const QString &table)>;

// What a library of `generation` lacks of what the program reads, in the user's words ("the
// table "fonts"", "the column "fonts.psName"", "the column "containers.path" of type TEXT");
// empty when it holds all of it. Tables and columns the start-up adds to a library of that
// generation need not be there. `tables` limits the check to those tables (all when empty).
QStringList missingFrom(const ColumnsOf &columnsOf, int generation, const QStringList &tables = {});

// The reason, for a message: "its library database lacks ..." with the first few of them.
QString describe(const QStringList &missing);

} // namespace LibrarySchema
