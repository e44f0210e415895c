#pragma once

#include "inspect/informationrow.h"

#include "library/librarytypes.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class InfoRowsLayout;
class QPlainTextEdit;
class LabelColorSelectionView;
class RatingStarsControl;

// The information rows of a face, one title and one value control per row, stacked; the
// rows grow with their text. Copy without a selection copies every row.
class InformationPanel : public QScrollArea
{
    Q_OBJECT
public:
    explicit InformationPanel(QWidget *parent = nullptr);

    void removeAllItems();
    void addItem(const InformationRow &row);
    void setRows(const QList<InformationRow> &rows);
    // The first row with the title, else null.
    const InformationRow *itemWithTitle(const QString &title) const;
    // Replaces a row's value in place.
    void setString(const QString &title, const QString &value);
    // Rating, label and comment rows follow the face without announcing an edit.
    void showUserValues(int rating, int labelColorID, const QString &comment, bool editable);
    // The face's rating, label and comment (server faces read-only).
    void showUserValuesOf(const Font &font);
    // Sends rating, label and comment edits through the shared coalescer for the face the
    // function names, and shows that face's values again once they are written.
    void routeEditsTo(std::function<FontPtr()> currentFont);
    const QList<InformationRow> &rows() const { return m_rows; }
    QString copyText() const;
    // The widget showing the row's value; tests find it by the row's title.
    QWidget *valueWidget(const QString &title) const;

signals:
    void ratingEdited(int rating);
    void labelEdited(int labelColorID);
    void commentEdited(const QString &comment);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeValueWidget(const InformationRow &row);
    // Gives the rows' titles and values to the controls shown when the rows are the same
    // kinds; false: nothing was changed.
    bool reuseControlsFor(const QList<InformationRow> &rows);
    static QString labelText(const InformationRow &row);

    // The rows shown and their controls on one page of the panel.
    struct Page
    {
        QWidget *content = nullptr;
        InfoRowsLayout *grid = nullptr;
        QList<InformationRow> rows;
        QList<QWidget *> values;
    };
    Page makePage();
    // The rows of the last few other kinds (one face after several, a face with other rows,
    // and back) stay on hidden pages: their controls take the next values instead of being
    // made and laid out again.
    bool takeSparePageFor(const QList<InformationRow> &rows);
    bool hasFocusedControl() const;
    // The shown page, its scroll bar and the area's viewport in their final places before the
    // next paint, not a posted round or two after it.
    void settleLayout(bool pageShown);
    static constexpr int kSparePages = 3;

    QWidget *m_pages;
    QWidget *m_content;
    InfoRowsLayout *m_grid;
    QList<InformationRow> m_rows;
    QList<QWidget *> m_values;
    // The most recently shown first.
    QList<Page> m_spares;
    bool m_updating = false;
};

// Five stars; a click sets the rating (clicking the shown rating clears it).
class RatingStarsControl : public QWidget
{
    Q_OBJECT
public:
    explicit RatingStarsControl(QWidget *parent = nullptr);
    int rating() const { return m_rating; }
    void setRating(int rating);
    QSize sizeHint() const override;

signals:
    void ratingChosen(int rating);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_rating = 0;
};
