#pragma once

#include "store/storecontroller.h"
#include "store/widgets/storepreviewtile.h"

#include <QColumnView>
#include <QElapsedTimer>
#include <QFrame>
#include <QListView>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One column of the family browser: typing selects the first entry whose name, cut to the
// typed length, equals or sorts after the typed text; typing within a second continues it.
class StoreBrowserColumn : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;
    void keyboardSearch(const QString &search) override;

signals:
    void typedSelection(const QModelIndex &entry);

private:
    QString m_typed;
    QElapsedTimer m_lastKey;
};

// The catalogue's columns; a typed selection loads its entry half a second after the last key.
class StoreBrowserView : public QColumnView
{
    Q_OBJECT
public:
    explicit StoreBrowserView(QWidget *parent = nullptr);
    // An entry reached with the keyboard loads half a second after the last key.
    void chooseLater(const QModelIndex &entry);

signals:
    void entryChosen(const QModelIndex &entry);

protected:
    QAbstractItemView *createColumn(const QModelIndex &rootIndex) override;

private:
    QTimer m_delay;
    QPersistentModelIndex m_typed;
};

// The store's font lists over the flat rows of a `StoreResultModel`: the view draws each
// row's disclosure triangle and indentation from the model's depth and open state, and opens
// and closes rows as a tree does (a click on the triangle, Right and Left, + and -). Typing
// selects the first family whose name begins with the typed text, looked up in the model
// rather than row by row through the shown weights.
class StoreOutlineView : public QTreeView
{
    Q_OBJECT
public:
    explicit StoreOutlineView(QWidget *parent = nullptr);
    void keyboardSearch(const QString &search) override;
    // Where a row's triangle is drawn and clicked, in viewport coordinates.
    QRect disclosureRect(const QModelIndex &index) const;
    // Opens or closes a row; a current row it hides hands its place to it.
    void setRowOpen(const QModelIndex &index, bool open);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    StoreResultModel *outline() const;
    // The expandable row whose triangle is at the point, if any.
    QModelIndex disclosureAt(const QPoint &point) const;
    void moveCurrentTo(const QModelIndex &index, const QEvent *event);

    QString m_typed;
    QElapsedTimer m_lastKey;
};

// The store in the main window's content area: navigation, the search form or the family
// browser over the result list, the preview tiles under it, and a status line.
class StoreCharacterSetInfoWindow;
class StoreWebPageView;

class StoreWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreWindow(StoreController &controller, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_fields[StoreSearchForm::Text]; }
    QLineEdit *fieldFor(StoreSearchForm::Field field) const { return m_fields[field]; }
    QPushButton *searchButton() const { return m_search; }
    QTreeView *resultList() const { return m_results; }
    QTreeView *browserResultList() const { return m_families; }
    // The list the customer works in: the browser's families or the result list.
    QTreeView *shownList() const { return m_controller.middleView() == StoreController::BrowserResultList ? m_families : m_results; }
    StoreBrowserView *browser() const { return m_browser; }
    QList<StorePreviewTile *> tiles() const;
    QToolButton *browseButton() const { return m_browseButton; }
    QToolButton *searchNavigationButton() const { return m_searchButton; }
    QToolButton *homeButton() const { return m_homeButton; }
    QToolButton *moreInformationButton() const { return m_moreInfoButton; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    // The status line's actions on the selected fonts.
    QPushButton *addToCartButton() const { return m_addToCart; }
    // The message of a store that does not answer, and its Try Again button.
    QFrame *failureBanner() const { return m_failure; }
    QLabel *failureText() const { return m_failureText; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *addToFavoritesButton() const { return m_addToFavorites; }
    QPushButton *showCartButton() const { return m_showCart; }
    QLineEdit *previewTextField() const { return m_previewText; }
    // The preview's text and background colours.
    QToolButton *fontColorButton() const { return m_fontColor; }
    QToolButton *backgroundColorButton() const { return m_backColor; }
    // The explanation window of a character-set or feature code, once one was shown.
    StoreCharacterSetInfoWindow *characterSetInfoWindow() const { return m_characterSetInfo; }
    void showCharacterSetInfo(const QString &code);

signals:
    // The customer asks for the shopping cart.
    void showCartRequested();

public:
    // The store's web site (MainWebView) or the "more information" page (AboutWebView), once
    // one was shown (tests drive the pages through it).
    StoreWebPageView *webPageView(int view) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSearchForm();
    QWidget *buildPreview();
    QTreeView *buildList(StoreResultModel &model, const QString &name);
    // The list's context menu for the store item shown: its information, the cart, the favourites.
    QMenu *listMenu(QTreeView *list);
    void applyLayout();
    void syncSearchForm();
    void rebuildTiles();
    void listSelectionChanged(QTreeView *list);
    void copySelection(QTreeView *list);
    void browserEntryChosen(const QModelIndex &entry);
    void validateButtons();
    void chooseColor(bool background);

    StoreController &m_controller;
    StorePreviewImageLoader m_loader;
    QToolButton *m_homeButton;
    QToolButton *m_previewButton;
    QToolButton *m_moreInfoButton;
    QToolButton *m_browseButton;
    QToolButton *m_searchButton;
    QToolButton *m_back;
    QToolButton *m_forward;
    QPushButton *m_addToCart;
    QPushButton *m_addToFavorites;
    QPushButton *m_showCart;
    QToolButton *m_fontColor;
    QToolButton *m_backColor;
    QSplitter *m_split;
    QStackedWidget *m_top;
    QStackedWidget *m_middle;
    QWidget *m_idle;
    QWidget *m_searchForm;
    StoreBrowserView *m_browser;
    QTreeView *m_results;
    QTreeView *m_families;
    QWidget *m_preview;
    QScrollArea *m_tileArea;
    QWidget *m_tileList;
    QVBoxLayout *m_tileLayout;
    QLabel *m_tileMessage;
    QWidget *m_pagerBar;
    QLabel *m_pagerInfo;
    QToolButton *m_pagerBack;
    QToolButton *m_pagerForward;
    QLineEdit *m_previewText;
    QLineEdit *m_previewSize;
    QLineEdit *m_fields[StoreSearchForm::FieldCount];
    QCheckBox *m_options[StoreSearchForm::OptionCount];
    QPushButton *m_search;
    QPushButton *m_cancel;
    QLabel *m_status;
    QFrame *m_failure;
    QLabel *m_failureText;
    QPushButton *m_retry;
    QProgressBar *m_progress;
    QPersistentModelIndex m_lastBrowserEntry;
    QModelIndexList m_lastBrowserFamilies;
    StoreCharacterSetInfoWindow *m_characterSetInfo = nullptr;
    StoreWebPageView *m_mainPage = nullptr;
    StoreWebPageView *m_infoPage = nullptr;
};
