#pragma once

#include "activation/fontrequestcontroller.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

// The window that asks what to do about a font another program asked for and the library
// did not activate at once. It floats above other windows, shows one request at a time and,
// with two or more pending, lists them at its side.
class FontRequestWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FontRequestWindow(QWidget *parent = nullptr);

    // The process-wide window, taking the requests of the font query controller.
    static FontRequestWindow &sharedWindow();
    static void install();

    FontRequestController *controller() const { return m_controller; }
    QStackedWidget *pages() const { return m_pages; }
    QButtonGroup *options() const { return m_options; }
    QButtonGroup *ignoreChoices() const { return m_ignoreChoices; }
    QCheckBox *applyToAllBox() const { return m_applyToAll; }
    QPushButton *forwardButton() const { return m_forward; }
    QPushButton *backButton() const { return m_back; }
    QTableWidget *requestTable() const { return m_requestTable; }
    QTreeWidget *fontOutline() const { return m_fontOutline; }
    QLabel *nameLabel() const { return m_name; }

signals:
    // A double click on a found font: the information window of the request's fonts.
    void infoWindowRequested(const FontList &fonts, const QString &tab, bool inNewWindow,
                             int startingAt);

private:
    void reload();
    void switchToPage(int page);

    FontRequestController *m_controller;
    bool m_reloading = false;
    QTableWidget *m_requestTable;
    QLabel *m_icon;
    QLabel *m_needs;
    QLabel *m_name;
    QStackedWidget *m_pages;
    QButtonGroup *m_options;
    QButtonGroup *m_ignoreChoices;
    QCheckBox *m_applyToAll;
    QTreeWidget *m_fontOutline;
    FontList m_shownFonts;
    QPushButton *m_back;
    QPushButton *m_forward;
};
