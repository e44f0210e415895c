/*
 * Shows information rows as titles beside value controls and reports the user's edits of rating,
 * label and comment. setRows() tries the cheapest way first: new values in the present controls,
 * then a hidden spare page with the same kinds of rows, and last a page built afresh. The rows,
 * the controls and the layout's rows run in parallel, so one index serves all three. While the
 * panel writes values itself, m_updating keeps the controls' signals from passing as user edits.
 * routeEditsTo() sends edits to the shared coalescer and brings written values back.
 */
#include "inspect/widgets/informationpanel.h"

#include "inspect/widgets/inforowslayout.h"
#include "inspect/widgets/valuelabel.h"

#include "additions/widgets/labelcolorpicker.h"
#include "inspect/usereditcoalescer.h"
#include "library/font.h"
#include "additions/widgets/ratingcell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One point smaller than the widget's font but at least 7: 9 gives 8, and 7.5 gives 7. A font
// sized in pixels reports -1 points and also ends at 7.
QFont smallFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

// A comment editor that reports each change and grows with its text.
class CommentEdit : public QPlainTextEdit
{
public:
    explicit CommentEdit(QWidget *parent) : QPlainTextEdit(parent)
    {
        setPlaceholderText(InformationRow::placeholderText());
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A changed document size alone does not reach the enclosing layout; updateGeometry()
        // makes it ask for the size hint again.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        // The document of a plain text edit gives its height in lines, not pixels. Three lines at
        // a spacing of 14 make 3 * 14 + 8 = 50 pixels; an empty comment keeps room for one line.
        const int lines = std::max(1, int(document()->size().height()));
        return {200, lines * fontMetrics().lineSpacing() + 8};
    }
    // The same height as the hint, so the layout cannot squeeze the editor and cut off text that
    // has no scroll bar.
    QSize minimumSizeHint() const override { return {50, sizeHint().height()}; }
};

} // namespace

RatingStarsControl::RatingStarsControl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Rating"));
}

// Only changes what is drawn. ratingChosen comes from the mouse and key handlers, so values set by
// the panel are not reported as choices.
void RatingStarsControl::setRating(int rating)
{
    if (rating == m_rating)
        return;
    m_rating = rating;
    update();
}

QSize RatingStarsControl::sizeHint() const
{
    return {int(5 * (RatingCell::kStarSize + 1) + 4), int(RatingCell::kStarSize + 4)};
}

void RatingStarsControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RatingCell::Style style;
    style.displayPlaceholders = true;
    // A disabled control passes a negative number: a rating of 3 becomes -3, and 0 or less becomes
    // -10.
    const int shown = isEnabled() ? m_rating : (m_rating > 0 ? -m_rating : -10);
    RatingCell::drawStars(painter, rect(), shown, style);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight(), 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void RatingStarsControl::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled())
        return;
    int chosen = RatingCell::ratingForPoint(event->position(), rect());
    // Clicking the rating already set clears it: with 3 stars, a click on the third gives 0.
    if (chosen == m_rating)
        chosen = 0;
    setRating(chosen);
    emit ratingChosen(chosen);
}

// Digits 0 to 5 set the rating directly and the arrows move it by one within that range. The
// signal is sent only for a real change, so Right at 5 stars reports nothing. Other keys go to the
// base class.
void RatingStarsControl::keyPressEvent(QKeyEvent *event)
{
    int chosen = m_rating;
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_5)
        chosen = event->key() - Qt::Key_0;
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)
        chosen = std::min(5, m_rating + 1);
    else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)
        chosen = std::max(0, m_rating - 1);
    else
        return QWidget::keyPressEvent(event);
    if (chosen != m_rating) {
        setRating(chosen);
        emit ratingChosen(chosen);
    }
}

InformationPanel::InformationPanel(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages = new QWidget;
    // A page grows or shrinks with its values: what stays in place is not drawn again.
    m_pages->setAttribute(Qt::WA_StaticContents);
    auto *pages = new QVBoxLayout(m_pages);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    const Page page = makePage();
    m_content = page.content;
    m_grid = page.grid;
    // The scroll area takes ownership of m_pages, which was created without a parent.
    setWidget(m_pages);
}

// Makes an empty page below the others in m_pages. Its content widget owns the layout and the
// controls, so deleting that widget disposes of the whole page.
InformationPanel::Page InformationPanel::makePage()
{
    Page page;
    page.content = new QWidget(m_pages);
    page.content->setAttribute(Qt::WA_StaticContents);
    page.grid = new InfoRowsLayout(page.content);
    static_cast<QVBoxLayout *>(m_pages->layout())->addWidget(page.content);
    page.content->show();
    return page;
}

// Empties the current page only; spare pages keep their controls. takeAt() hands the item over,
// and a layout item does not own its widget, so both are deleted. The rows and values are cleared
// with them to keep the indexes in step.
void InformationPanel::removeAllItems()
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_values.clear();
}

void InformationPanel::setRows(const QList<InformationRow> &rows)
{
    // Moving from face to face keeps the same rows: their controls take the new values,
    // which spares making and laying out every control again.
    if (reuseControlsFor(rows)) {
        settleLayout(false);
        return;
    }
    if (takeSparePageFor(rows)) {
        settleLayout(true);
        return;
    }
    // The rows shown now wait on a hidden page for their kinds to come back.
    if (!m_rows.isEmpty() && !rows.isEmpty() && !hasFocusedControl()) {
        m_content->hide();
        // The newest page goes to the front, so the loop below drops those put aside longest ago.
        m_spares.prepend({m_content, m_grid, m_rows, m_values});
        while (m_spares.size() > kSparePages)
            delete m_spares.takeLast().content;
        const Page page = makePage();
        m_content = page.content;
        m_grid = page.grid;
        m_rows.clear();
        m_values.clear();
    }
    // After a page was put aside the new one is empty and this does nothing. It matters when the
    // old page was kept, because one of its controls has the focus or because either list is
    // empty.
    removeAllItems();
    for (const InformationRow &row : rows)
        addItem(row);
    settleLayout(true);
}

void InformationPanel::settleLayout(bool pageShown)
{
    if (!isVisible())
        return;
    // Remembered because a scroll bar that comes or goes changes the viewport's width, so the
    // controls need drawing even when no page was swapped.
    const bool hadScrollBar = verticalScrollBar()->isVisible();
    // Each level of the layout posts the request of the one above it, and the area shows its
    // scroll bar by a queued call: taken here in rounds, the pane's first frame is its last.
    QWidget *const levels[] = {m_content, m_pages, viewport(), this};
    for (int round = 0; round < 4; ++round) {
        // Goes from the inside outwards, since each level posts its request to the next one in
        // this list.
        for (QWidget *level : levels)
            QCoreApplication::sendPostedEvents(level, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    // A widget shown asks to be drawn by a posted event, which would come after the frame and
    // draw the pane a second time: each is marked now, and drawn in the frame itself. Values
    // set in the controls shown show none, unless the scroll bar came or went.
    if (!pageShown && hadScrollBar == verticalScrollBar()->isVisible())
        return;
    for (QWidget *shown : findChildren<QWidget *>())
        QCoreApplication::sendPostedEvents(shown, QEvent::UpdateLater);
}

bool InformationPanel::hasFocusedControl() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && m_content->isAncestorOf(focus);
}

namespace {

// The same controls show both: titles (a count in "Fonts (12)", "Files" or "Suitcases") are
// set in place with the values.
bool sameKinds(const QList<InformationRow> &a, const QList<InformationRow> &b)
{
    // Empty lists never match, so an empty page is never taken for reuse.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind() != b[i].kind())
            return false;
    return true;
}

} // namespace

// Swaps the current page with the first spare whose kinds match in order. It relies on setRows()
// having tried the current page before. A focused control prevents the swap, as its page would be
// hidden in the middle of an edit.
bool InformationPanel::takeSparePageFor(const QList<InformationRow> &rows)
{
    if (hasFocusedControl())
        return false;
    const auto spare = std::find_if(m_spares.begin(), m_spares.end(),
                                    [&rows](const Page &page) { return sameKinds(rows, page.rows); });
    if (spare == m_spares.end())
        return false;
    // Copied out first, because erasing invalidates the iterator. The members must then point to
    // the taken page before reuseControlsFor() runs, as that works on the current page.
    const Page taken = *spare;
    m_spares.erase(spare);
    Page shown{m_content, m_grid, m_rows, m_values};
    m_content = taken.content;
    m_grid = taken.grid;
    m_rows = taken.rows;
    m_values = taken.values;
    // The values first, then the page: it is laid out once, with them.
    const bool reused = reuseControlsFor(rows);
    // Holds because the kinds were just compared and a hidden page has no control with the focus.
    Q_ASSERT(reused);
    // The old page is hidden before the new one is shown, so the two never stand one below the
    // other.
    shown.content->hide();
    m_content->show();
    // A page left empty (no selection) has nothing to come back with.
    if (shown.rows.isEmpty())
        delete shown.content;
    else
        m_spares.prepend(shown);
    return reused;
}

// Writes new values into the existing controls and returns false, with nothing changed, when that
// is not possible. The casts below depend on equal kinds, since makeValueWidget() picks the
// control's class by kind.
bool InformationPanel::reuseControlsFor(const QList<InformationRow> &rows)
{
    if (!sameKinds(rows, m_rows))
        return false;
    // A control being edited is left to the edit: the rows are made afresh.
    if (hasFocusedControl())
        return false;
    // setPlainText() emits textChanged, which would otherwise report the new face's comment as an
    // edit.
    m_updating = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const InformationRow &row = rows[i];
        if (row.title() != m_rows[i].title())
            if (auto *title = qobject_cast<QLabel *>(m_grid->titleAt(int(i))))
                title->setText(row.title());
        QWidget *value = m_values[i];
        // As a new control starts: enabled and editable until the face's values say otherwise.
        value->setEnabled(true);
        switch (row.kind()) {
        case InformationRow::Kind::Rating:
            static_cast<RatingStarsControl *>(value)->setRating(row.rating());
            break;
        case InformationRow::Kind::Label:
            static_cast<LabelColorSelectionView *>(value)->setSelectedLabelColorID(row.labelColorID());
            break;
        case InformationRow::Kind::Comment: {
            auto *edit = static_cast<QPlainTextEdit *>(value);
            edit->setReadOnly(false);
            // Setting the same text again would still reset the cursor and the undo history.
            if (edit->toPlainText() != row.text())
                edit->setPlainText(row.text());
            break;
        }
        case InformationRow::Kind::Licence:
        case InformationRow::Kind::Text:
            static_cast<QLabel *>(value)->setText(labelText(row));
            break;
        }
    }
    m_updating = false;
    // Replaced only now, because the loop compares the new titles with the old rows.
    m_rows = rows;
    return true;
}

// A licence row shows its content as a whole number, 0 if it cannot be converted; text loses the
// blanks at its ends.
QString InformationPanel::labelText(const InformationRow &row)
{
    return row.kind() == InformationRow::Kind::Licence
               ? QString::number(row.content().value(QStringLiteral("content")).toInt())
               : row.text().trimmed();
}

void InformationPanel::addItem(const InformationRow &row)
{
    auto *title = new TitleLabel(row.title(), m_content);
    title->setFont(smallFont(this));
    title->setAlignment(Qt::AlignRight | Qt::AlignTop);
    title->setForegroundRole(QPalette::PlaceholderText);
    QWidget *value = makeValueWidget(row);
    title->setBuddy(value);
    m_grid->addRow(title, value);
    // Row and control are appended together with the layout's row, which keeps titleAt(i),
    // m_rows[i] and m_values[i] about the same entry.
    m_rows.append(row);
    m_values.append(value);
}

// Creates the control for the row's kind and connects it once. The connections outlive a change of
// face, so the handlers carry only the new value and check m_updating.
QWidget *InformationPanel::makeValueWidget(const InformationRow &row)
{
    switch (row.kind()) {
    case InformationRow::Kind::Rating: {
        auto *stars = new RatingStarsControl(m_content);
        stars->setRating(row.rating());
        connect(stars, &RatingStarsControl::ratingChosen, this, [this](int rating) {
            if (!m_updating)
                emit ratingEdited(rating);
        });
        return stars;
    }
    case InformationRow::Kind::Label: {
        auto *picker = new LabelColorSelectionView(m_content);
        picker->setSelectedLabelColorID(row.labelColorID());
        connect(picker, &LabelColorSelectionView::labelColorDidChange, this, [this](int id) {
            if (!m_updating)
                emit labelEdited(id);
        });
        return picker;
    }
    case InformationRow::Kind::Comment: {
        auto *edit = new CommentEdit(m_content);
        edit->setFont(smallFont(this));
        edit->setPlainText(row.text());
        // Connected after the first text is set, so filling a new editor reports no edit.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
            if (!m_updating)
                emit commentEdited(edit->toPlainText());
        });
        return edit;
    }
    case InformationRow::Kind::Licence:
    case InformationRow::Kind::Text:
        break;
    }
    auto *label = new ValueLabel(m_content);
    label->setFont(smallFont(this));
    label->setWordWrap(true);
    // Values are shown literally, even when they contain something that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setText(labelText(row));
    // Leaves a right click on a value to the parent widgets, and so to the panel's own menu.
    label->setContextMenuPolicy(Qt::NoContextMenu);
    return label;
}

// The first match wins when titles repeat. The pointer leads into m_rows and must not be kept once
// the rows change.
const InformationRow *InformationPanel::itemWithTitle(const QString &title) const
{
    for (const InformationRow &row : m_rows)
        if (row.title() == title)
            return &row;
    return nullptr;
}

QWidget *InformationPanel::valueWidget(const QString &title) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].title() == title)
            return m_values[i];
    return nullptr;
}

// Changes the first row with this title. A control that is not a label keeps what it shows; only
// the row's stored value changes.
void InformationPanel::setString(const QString &title, const QString &value)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].title() != title)
            continue;
        m_rows[i].setString(value);
        if (auto *label = qobject_cast<QLabel *>(m_values[i]))
            label->setText(value);
        return;
    }
}

// Updates the rows as well as the controls, so that copyText() gives the same values. Rows of
// other kinds stay as they are.
void InformationPanel::showUserValues(int rating, int labelColorID, const QString &comment,
                                      bool editable)
{
    m_updating = true;
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget *value = m_values[i];
        switch (m_rows[i].kind()) {
        case InformationRow::Kind::Rating:
            m_rows[i].setContent(InformationRow::content(m_rows[i].title(), rating));
            static_cast<RatingStarsControl *>(value)->setRating(rating);
            value->setEnabled(editable);
            break;
        case InformationRow::Kind::Label:
            m_rows[i].setContent(InformationRow::content(m_rows[i].title(), labelColorID));
            static_cast<LabelColorSelectionView *>(value)->setSelectedLabelColorID(labelColorID);
            value->setEnabled(editable);
            break;
        case InformationRow::Kind::Comment: {
            m_rows[i].setString(comment);
            auto *edit = static_cast<QPlainTextEdit *>(value);
            // An editor with the focus keeps its text, so a written value coming back does not
            // disturb someone still typing.
            if (edit->toPlainText() != comment && !edit->hasFocus())
                edit->setPlainText(comment);
            edit->setReadOnly(!editable);
            break;
        }
        default:
            break;
        }
    }
    m_updating = false;
}

void InformationPanel::showUserValuesOf(const Font &font)
{
    const bool editable = !font.isOnServer();
    // For a font on a server the rating is passed as -10, the controls are disabled and the
    // comment is read-only.
    showUserValues(editable ? int(font.rating()) : -10, font.labelColorID(), font.comment(),
                   editable);
}

// Call it once per panel, as each call adds another set of connections. The callback is copied
// into the handlers and asked at each signal, so it has to give the font shown at that moment.
void InformationPanel::routeEditsTo(std::function<FontPtr()> currentFont)
{
    auto &edits = UserEditCoalescer::shared();
    connect(this, &InformationPanel::commentEdited, this,
            [&edits, currentFont](const QString &text) { edits.setComment(currentFont(), text); });
    connect(this, &InformationPanel::ratingEdited, this,
            [&edits, currentFont](int rating) { edits.setRating(currentFont(), rating); });
    connect(this, &InformationPanel::labelEdited, this,
            [&edits, currentFont](int label) { edits.setLabelColorID(currentFont(), label); });
    for (auto written : {&UserEditCoalescer::commentsWritten, &UserEditCoalescer::ratingsWritten,
                         &UserEditCoalescer::labelsWritten}) {
        // Shows the font's values after a write. showUserValues() sets m_updating, so this does
        // not come back as another edit.
        connect(&edits, written, this, [this, currentFont] {
            if (const FontPtr font = currentFont())
                showUserValuesOf(*font);
        });
    }
}

QString InformationPanel::copyText() const
{
    QStringList lines;
    for (const InformationRow &row : m_rows)
        lines.append(row.keyAndValue());
    return lines.join(QLatin1Char('\n'));
}

void InformationPanel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("Copy all Information"), this,
                   [this] { QApplication::clipboard()->setText(copyText()); });
    menu.exec(event->globalPos());
}

void InformationPanel::keyPressEvent(QKeyEvent *event)
{
    // Reached when the focused control has not used the key itself; all rows are then copied, one
    // per line.
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(copyText());
        return;
    }
    QScrollArea::keyPressEvent(event);
}
