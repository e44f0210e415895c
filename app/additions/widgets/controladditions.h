#pragma once

#include <QString>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QFileDialog;
class QProgressBar;
class QPushButton;
class QTableView;
class QTextDocument;
class QWidget;

// Pop-up buttons keep an item's tag as its data under this role.
constexpr int TagRole = 0x0100; // Qt::UserRole

// Selects the item with the tag, else the first; false only when there are no items.
bool selectItemWithTagOrFirst(QComboBox *popup, int tag);

// Save and open panels (non-native QFileDialog, so its own buttons can be reached).
QPushButton *okButton(QFileDialog *panel);
QString currentDirectory(const QFileDialog *panel);
void setCurrentDirectory(QFileDialog *panel, const QString &path);
int runModalWithSuggestedFilename(QFileDialog *panel, const QString &name);
// The local paths of the chosen items in order; items without one are left out.
QStringList paths(const QFileDialog *panel);

// Segmented controls are button groups; a segment's tag is its "tag" property.
void setSegmentTag(QAbstractButton *segment, int tag);
// The index of the first segment with the tag, or -1. (The name is spelled so.)
int indexOfSegementWithTag(const QButtonGroup *control, int tag);
void enableAllSegments(QButtonGroup *control);
void disableAllSegments(QButtonGroup *control);

// Shows the sort indicator on the column only, descending or ascending.
void setSortIndicatorDescending(QTableView *table, bool descending, int column);

// Deletes the child widgets one at a time, without a repaint.
void removeAllSubviews(QWidget *view);

// Links the vendor's web addresses in the text (blue, underlined) and sets line spacing 1 and
// the small system font on the whole text.
void detectURLs(QTextDocument *document);
