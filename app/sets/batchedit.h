#pragma once

#include "library/font.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DBController;

// Giving many faces one label, rating and comment at once.
namespace BatchEdit {

using FontList = QList<std::shared_ptr<Font>>;

// What all faces share: -1 for a mixed label or rating, no comment when they differ.
struct CommonValues {
    int label = 0;
    qint64 rating = 0;
    std::optional<QString> comment;
};
CommonValues commonValues(const FontList &fonts);

// The rating field holds -r while its section is off (-10 for no rating); switched on it
// shows the absolute value again, 10 read as 0.
qint64 ratingFieldValue(qint64 current, bool sectionOn);

// The sections the user ticked, with their values.
struct Changes {
    std::optional<int> label;
    std::optional<qint64> rating;
    std::optional<QString> comment;
};

struct Result {
    bool ok = true;
    QString error;
    int statements = 0;
    bool labelChanged = false;
    bool ratingChanged = false;
    bool commentChanged = false;
};

// Writes every changed value in one transaction with bound statements; the faces in memory
// change only when it committed. Faces on a server are left alone. Smart sets on the
// changed criteria are refreshed and the changes announced afterwards.
Result apply(const FontList &fonts, const Changes &changes, DBController &db);

} // namespace BatchEdit
