#pragma once

// A user's actions on a window with a font list, the same for Typarium's main window and for
// the plain Qt peer (bench_listpeer): each is done with the keys and clicks a person uses,
// through the X server, and timed with the screen clock from the input to the frame that shows
// its result and the main thread idle again. What an action needs untimed first (a row
// selected, the pointer over the row) is done and settled before its clock starts.
#include "screenclock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <numeric>

namespace ListActions {

// What the actions need of a window.
struct ListWindow {
    QWidget *window = nullptr;
    QTreeView *list = nullptr;
    QLineEdit *search = nullptr;
    QAbstractItemView *sources = nullptr;
    // Rows of the source list: the whole library and a small source.
    std::function<QModelIndex()> fontsSource, smallSource;
    QKeySequence group, info;
    int nameColumn = 1;
    // Faces the window's selection holds, asked once it is idle.
    std::function<qint64()> selectedFaces;
    // Faces the list shows.
    std::function<qint64()> faces;
    // Every row is selected, answered without counting faces (asked while the clock runs).
    std::function<bool()> everyRowSelected;
    std::function<bool()> grouped;
    // The information window shown, null when none.
    std::function<QWidget *()> infoWindow;
};

struct Result {
    bool ok = false;
    QString failure;
    double total = 0; // seconds
    double frame = 0;
    double threadCpu = 0;
    double processCpu = 0;
    static Result failed(const QString &why)
    {
        Result result;
        result.failure = why;
        return result;
    }
};

class Runner
{
public:
    explicit Runner(ListWindow window) : w(std::move(window)) {}

    ListWindow w;
    ScreenClock::Input input;
    ScreenClock::FrameClock clock;

    QAbstractItemModel *model() const { return w.list->model(); }
    int rows() const { return model()->rowCount(); }
    QItemSelectionModel *selection() const { return w.list->selectionModel(); }
    bool isSelected(int row) const { return selection()->isSelected(model()->index(row, w.nameColumn)); }

    // The window in front with the keyboard, as a person's window is before a key.
    bool activate()
    {
        QWidget *window = w.window;
        window->raise();
        window->activateWindow();
        for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
            QTest::qWait(20);
        return QApplication::activeWindow() == window;
    }

    // Clicks at the same place closer than the double-click interval would make one.
    void waitOutDoubleClick()
    {
        const double due = m_lastClick + QApplication::doubleClickInterval() * 1e-3 + 0.05;
        while (ScreenClock::now() < due)
            QTest::qWait(10);
    }
    void clickNow(Qt::KeyboardModifiers modifiers = {})
    {
        input.click(modifiers);
        m_lastClick = ScreenClock::now();
    }

    QPoint rowPoint(int row)
    {
        const QModelIndex index = model()->index(row, w.nameColumn);
        w.list->scrollTo(index);
        QCoreApplication::processEvents();
        return w.list->viewport()->mapToGlobal(w.list->visualRect(index).center());
    }
    // The pointer over the row, settled, untimed.
    void pointAtRow(int row)
    {
        waitOutDoubleClick();
        input.moveTo(rowPoint(row));
        clock.settle();
    }
    void clickRowUntimed(int row, Qt::KeyboardModifiers modifiers = {})
    {
        pointAtRow(row);
        clickNow(modifiers);
        clock.settle();
    }
    // A click on the first row and Ctrl+A, as a person selects every row.
    void selectEveryRowUntimed()
    {
        clickRowUntimed(0);
        input.key(Qt::Key_A, Qt::ControlModifier);
        clock.settle();
    }
    void focusList()
    {
        activate();
        if (!w.list->hasFocus()) {
            w.list->setFocus(Qt::MouseFocusReason);
            clock.settle();
        }
    }
    bool paintsList(QWidget *painted) const { return painted == w.list->viewport(); }

    Result timed(const std::function<void()> &act, const std::function<bool(QWidget *)> &shows,
                 const std::function<bool()> &done = {})
    {
        const ScreenClock::Timing timing = clock.time(act, shows, 60, done);
        Result result;
        result.ok = timing.ok;
        result.failure = timing.failure;
        result.total = timing.total();
        result.frame = timing.frame;
        result.threadCpu = timing.threadCpu;
        result.processCpu = timing.processCpu;
        return result;
    }

    Result selectAll()
    {
        focusList();
        clickRowUntimed(0);
        const int last = rows() - 1;
        Result result = timed([&] { input.key(Qt::Key_A, Qt::ControlModifier); },
                              [&](QWidget *p) { return paintsList(p) && isSelected(0) && isSelected(last); });
        if (result.ok && w.selectedFaces() != w.faces())
            return Result::failed(QStringLiteral("select all holds %1 of %2 faces").arg(w.selectedFaces()).arg(w.faces()));
        return result;
    }

    Result shiftClickAll()
    {
        focusList();
        clickRowUntimed(0);
        const int last = rows() - 1;
        pointAtRow(last);
        waitOutDoubleClick();
        Result result = timed([&] { clickNow(Qt::ShiftModifier); },
                              [&](QWidget *p) { return paintsList(p) && isSelected(0) && isSelected(last); });
        if (result.ok && w.selectedFaces() != w.faces())
            return Result::failed(QStringLiteral("the shift-click holds %1 of %2 faces").arg(w.selectedFaces()).arg(w.faces()));
        return result;
    }

    // A click on the first row and a shift-click on the row above the last: every row but
    // the last selected, as a person selects most of a list.
    Result shiftClickShort()
    {
        focusList();
        clickRowUntimed(0);
        const int last = rows() - 1;
        const int target = last - 1;
        if (target <= 0)
            return Result::failed(QStringLiteral("the list has too few rows"));
        pointAtRow(target);
        waitOutDoubleClick();
        const qint64 lastFaces = std::max(1, model()->rowCount(model()->index(last, 0)));
        Result result = timed([&] { clickNow(Qt::ShiftModifier); }, [&](QWidget *p) {
            return paintsList(p) && isSelected(0) && isSelected(target) && !isSelected(last);
        });
        if (result.ok && w.selectedFaces() != w.faces() - lastFaces)
            return Result::failed(QStringLiteral("the shift-click holds %1 of %2 faces, not all but the last row's %3")
                                      .arg(w.selectedFaces()).arg(w.faces()).arg(lastFaces));
        return result;
    }

    // Every row selected from the first to the last (a click and a shift-click, so that the
    // last is the current row), then keys that keep nearly everything selected: Shift+Up and
    // Shift+Down (three each), Shift+Page Up and Shift+Page Down. One figure a key, in
    // `arrows` and `pages`.
    bool shiftKeys(QList<Result> &arrows, QList<Result> &pages)
    {
        focusList();
        clickRowUntimed(0);
        const int last = rows() - 1;
        pointAtRow(last);
        clickNow(Qt::ShiftModifier);
        clock.settle();
        if (!isSelected(0) || !isSelected(last) || w.list->currentIndex().row() != last) {
            arrows.append(Result::failed(QStringLiteral("the shift-click did not select every row")));
            return false;
        }
        // The key, and the current row it must move to with the rows from the first to it
        // selected and none after it.
        const auto key = [&](Qt::Key k, const std::function<bool(int before, int now)> &moved) {
            const int before = w.list->currentIndex().row();
            const auto shows = [&] {
                const int now = w.list->currentIndex().row();
                return now != before && moved(before, now) && isSelected(0) && isSelected(now)
                       && (now == last || !isSelected(now + 1));
            };
            Result result = timed([&] { input.key(k, Qt::ShiftModifier); },
                                  [&](QWidget *p) { return paintsList(p) && shows(); });
            if (result.ok && !shows())
                return Result::failed(QStringLiteral("Shift+key left the current row at %1 (from %2)")
                                          .arg(w.list->currentIndex().row()).arg(before));
            return result;
        };
        for (int i = 0; i < 6; ++i) {
            const bool up = i < 3;
            arrows.append(key(up ? Qt::Key_Up : Qt::Key_Down,
                              [up](int before, int now) { return now == before + (up ? -1 : 1); }));
            if (!arrows.last().ok)
                return false;
        }
        pages.append(key(Qt::Key_PageUp, [](int before, int now) { return now < before - 1; }));
        if (!pages.last().ok)
            return false;
        pages.append(key(Qt::Key_PageDown, [last](int before, int now) { return now > before + 1 || now == last; }));
        return pages.last().ok;
    }

    // Every row selected, then a Ctrl+click on a row in the middle: it leaves the selection
    // and every other row stays.
    Result ctrlClickIntoSelection()
    {
        focusList();
        selectEveryRowUntimed();
        const int row = rows() / 2;
        pointAtRow(row);
        if (!isSelected(row) || !isSelected(row + 1) || !isSelected(0))
            return Result::failed(QStringLiteral("Ctrl+A did not select every row"));
        const qint64 rowFaces = std::max(1, model()->rowCount(model()->index(row, 0)));
        Result result = timed([&] { clickNow(Qt::ControlModifier); }, [&](QWidget *p) {
            return paintsList(p) && !isSelected(row) && isSelected(row + 1) && isSelected(0);
        });
        if (result.ok && w.selectedFaces() != w.faces() - rowFaces)
            return Result::failed(QStringLiteral("the Ctrl+click left %1 of %2 faces selected, not all but the row's %3")
                                      .arg(w.selectedFaces()).arg(w.faces()).arg(rowFaces));
        return result;
    }

    // A plain click on a row (the pointer brought over it first, untimed), to the list
    // painted with that row alone selected.
    Result clickRow(int row)
    {
        focusList();
        if (row < 0 || row >= rows())
            return Result::failed(QStringLiteral("no row %1").arg(row));
        pointAtRow(row);
        Result result = timed([&] { clickNow(); }, [&](QWidget *p) {
            return paintsList(p) && isSelected(row) && w.list->currentIndex().row() == row;
        });
        if (!result.ok)
            result.failure += QStringLiteral(" (clicked row %1 of %2; the current row %3, %4 selected)")
                                  .arg(row).arg(rows()).arg(w.list->currentIndex().row())
                                  .arg(selection()->selectedRows().size());
        if (result.ok && w.selectedFaces() != std::max(1, model()->rowCount(model()->index(row, 0))))
            return Result::failed(QStringLiteral("the click selected %1 faces").arg(w.selectedFaces()));
        return result;
    }

    // Every row selected, then a plain click on a row in the middle of the list.
    Result clickAllSelected()
    {
        focusList();
        selectEveryRowUntimed();
        const int row = rows() / 2;
        pointAtRow(row);
        const int other = row + 1;
        if (!isSelected(row) || !isSelected(other))
            return Result::failed(QStringLiteral("Ctrl+A did not select every row"));
        Result result = timed([&] { clickNow(); },
                              [&](QWidget *p) { return paintsList(p) && isSelected(row) && !isSelected(other); });
        if (result.ok && w.selectedFaces() >= w.faces())
            return Result::failed(QStringLiteral("the click left every face selected"));
        return result;
    }

    // Five steps down and five up from a row in the middle; one figure a key.
    QList<Result> arrowKeys()
    {
        focusList();
        const int start = rows() / 3;
        clickRowUntimed(start);
        QList<Result> results;
        for (int i = 0; i < 10; ++i) {
            const int before = w.list->currentIndex().row();
            const int expected = before + (i < 5 ? 1 : -1);
            results.append(timed([&] { input.key(i < 5 ? Qt::Key_Down : Qt::Key_Up); },
                                 [&](QWidget *p) { return paintsList(p) && w.list->currentIndex().row() == expected; }));
        }
        return results;
    }

    // Three wheel steps down over the list from a position of the scroll bar.
    Result scroll(int position)
    {
        activate();
        QScrollBar *bar = w.list->verticalScrollBar();
        bar->setValue(std::clamp(position, 0, std::max(0, bar->maximum() - 100)));
        waitOutDoubleClick();
        input.moveTo(w.list->viewport()->mapToGlobal(w.list->viewport()->rect().center()));
        clock.settle();
        const int before = bar->value();
        return timed([&] { input.wheel(3); }, [&](QWidget *p) { return paintsList(p) && bar->value() > before; });
    }

    void focusSearch()
    {
        activate();
        if (w.search->hasFocus())
            return;
        waitOutDoubleClick();
        input.moveTo(w.search->mapToGlobal(w.search->rect().center()));
        clock.settle();
        clickNow();
        clock.settle();
    }

    // One key in the search field (a letter, or Backspace for "\b"), to the list showing
    // `expectedRows` rows (-1: other rows than before, to be checked by the caller).
    Result searchKey(const QString &key, int expectedRows)
    {
        focusSearch();
        const int before = rows();
        if (before == expectedRows)
            return Result::failed(QStringLiteral("the list shows %1 rows before the key").arg(expectedRows));
        const auto shown = [&] { return expectedRows < 0 ? rows() != before : rows() == expectedRows; };
        Result result = timed([&] {
            if (key == QLatin1String("\b"))
                input.key(Qt::Key_Backspace);
            else
                input.type(key);
        }, [&](QWidget *p) { return paintsList(p) && shown(); });
        if (result.ok && !shown())
            return Result::failed(QStringLiteral("%1 rows after the key, not %2").arg(rows()).arg(expectedRows));
        return result;
    }

    // A click on a column's title, to the list sorted by it.
    Result clickColumnTitle(int column)
    {
        activate();
        QHeaderView *header = w.list->header();
        w.list->scrollTo(model()->index(0, column));
        QCoreApplication::processEvents();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        waitOutDoubleClick();
        input.moveTo(header->viewport()->mapToGlobal(QPoint(x, header->height() / 2)));
        clock.settle();
        const auto sorted = [&] { return header->sortIndicatorSection() == column; };
        if (sorted())
            return Result::failed(QStringLiteral("the list is sorted by the column before the click"));
        Result result = timed([&] { clickNow(); }, [&](QWidget *p) { return paintsList(p) && sorted(); });
        if (result.ok && !sorted())
            return Result::failed(QStringLiteral("the list is not sorted by the column clicked"));
        return result;
    }

    // The grouping's command with every row selected: every face stays selected.
    Result toggleGroupingAllSelected(bool toGroup)
    {
        focusList();
        if (w.grouped() == toGroup)
            return Result::failed(QStringLiteral("the list is already %1").arg(toGroup ? "grouped" : "ungrouped"));
        // Every row selected afresh, as a person does before the command.
        selectEveryRowUntimed();
        if (w.selectedFaces() != w.faces())
            return Result::failed(QStringLiteral("not every face is selected before the command"));
        // The rows change, and every face shown stays selected: a row, or its faces within it.
        Result result = timed([&] { input.shortcut(w.group); }, [&](QWidget *p) {
            return paintsList(p) && w.grouped() == toGroup && w.everyRowSelected();
        });
        if (!result.ok)
            result.failure += QStringLiteral(" (grouped: %1, %2 of %3 faces selected, rows: %4, key: %5)")
                                  .arg(w.grouped()).arg(w.selectedFaces()).arg(w.faces()).arg(rows())
                                  .arg(w.group.toString());
        if (result.ok && (w.selectedFaces() != w.faces() || w.grouped() != toGroup))
            return Result::failed(QStringLiteral("after the command %1 of %2 faces are selected")
                                      .arg(w.selectedFaces()).arg(w.faces()));
        return result;
    }

    // How "Fonts" is left before the switch back to it.
    enum class LeftWith { OneRow, EveryRow, AllButTheLast };
    // The small source clicked (untimed), then "Fonts": the whole library in the list, with
    // the selection it was left with: one row, every row (Ctrl+A), or every row but the last
    // (a click on the first and a shift-click on the one above the last).
    Result switchToFonts(int expectedRows, LeftWith left = LeftWith::OneRow)
    {
        activate();
        const auto clickSource = [&](const QModelIndex &index, bool timedClick) {
            w.sources->scrollTo(index);
            QCoreApplication::processEvents();
            waitOutDoubleClick();
            input.moveTo(w.sources->viewport()->mapToGlobal(w.sources->visualRect(index).center()));
            clock.settle();
            if (!timedClick) {
                clickNow();
                clock.settle();
            }
        };
        const auto leftSelected = [&] {
            switch (left) {
            case LeftWith::EveryRow:
                return w.everyRowSelected();
            case LeftWith::AllButTheLast:
                return isSelected(0) && isSelected(expectedRows - 2) && !isSelected(expectedRows - 1);
            case LeftWith::OneRow:
                break;
            }
            return true;
        };
        if (left != LeftWith::OneRow) {
            if (rows() != expectedRows)
                clickSource(w.fontsSource(), false);
            focusList();
            if (left == LeftWith::EveryRow) {
                selectEveryRowUntimed();
            } else {
                clickRowUntimed(0);
                pointAtRow(expectedRows - 2);
                waitOutDoubleClick();
                clickNow(Qt::ShiftModifier);
                clock.settle();
            }
            if (!leftSelected())
                return Result::failed(QStringLiteral("\"Fonts\" is not selected as it is to be left"));
            activate();
        } else if (rows() == expectedRows) {
            // Left with one row selected, as the arrow keys leave it.
            focusList();
            clickRowUntimed(rows() / 3);
            activate();
        }
        clickSource(w.smallSource(), false);
        if (rows() == expectedRows)
            return Result::failed(QStringLiteral("the small source shows as many rows as \"Fonts\""));
        clickSource(w.fontsSource(), true);
        const auto shown = [&] { return rows() == expectedRows && leftSelected(); };
        Result result = timed([&] { clickNow(); }, [&](QWidget *p) { return paintsList(p) && shown(); });
        if (result.ok && rows() != expectedRows)
            return Result::failed(QStringLiteral("\"Fonts\" shows %1 rows, not %2").arg(rows()).arg(expectedRows));
        if (result.ok && !leftSelected())
            return Result::failed(QStringLiteral("\"Fonts\" came back without the selection it was left with"));
        return result;
    }

    // The first rows holding `faces` faces selected (untimed), then the information command
    // (its shortcut) to the information window painted; the window is closed after.
    Result infoWindow(qint64 faces)
    {
        focusList();
        qint64 counted = 0;
        int last = -1;
        while (counted < faces && last + 1 < rows()) {
            ++last;
            const QModelIndex index = model()->index(last, 0);
            counted += std::max(1, model()->rowCount(index));
        }
        selection()->select(QItemSelection(model()->index(0, 0), model()->index(last, model()->columnCount() - 1)),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection()->setCurrentIndex(model()->index(0, w.nameColumn), QItemSelectionModel::NoUpdate);
        clock.settle();
        if (w.infoWindow())
            return Result::failed(QStringLiteral("an information window is open before the command"));
        Result result = timed([&] { input.shortcut(w.info); }, [&](QWidget *p) {
            QWidget *info = w.infoWindow();
            return info && p->window() == info;
        });
        if (QWidget *info = w.infoWindow()) {
            info->close();
            clock.settle();
        } else if (result.ok) {
            return Result::failed(QStringLiteral("no information window opened"));
        }
        return result;
    }

    // Letters typed into the list from its first row; the figures of the letters that moved
    // the selection, each to the list painted with its new row. `landed` is the row the
    // letters ended on.
    QList<Result> typeToSelect(const QString &letters, int *landed)
    {
        focusList();
        clickRowUntimed(0);
        w.list->setCurrentIndex(model()->index(0, w.nameColumn));
        w.list->scrollToTop();
        QTest::qWait(QApplication::keyboardInputInterval() + 1100); // the typed text starts afresh
        clock.settle();
        QList<Result> moved;
        for (const QChar letter : letters) {
            const int before = w.list->currentIndex().row();
            Result result = timed([&] { input.type(QString(letter)); },
                                  [&](QWidget *p) { return paintsList(p) && w.list->currentIndex().row() != before; },
                                  [&] { return true; });
            if (!result.ok)
                return {result};
            if (w.list->currentIndex().row() != before)
                moved.append(result);
        }
        *landed = w.list->currentIndex().row();
        return moved;
    }

private:
    double m_lastClick = 0;
};

} // namespace ListActions
