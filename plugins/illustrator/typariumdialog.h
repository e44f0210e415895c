#pragma once

#include "tpxfontinfo.h"
#include "tpxnotifyhandler.h"
#include "wexelfontsuite.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QFontMetrics;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace TPX::Illustrator {

class IIllustratorHost;

// Lets the user pick one of the host's fonts.
class TypariumReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TypariumReplaceDialog(IIllustratorHost *host, QWidget *parent = nullptr);
    // 1 when no font was chosen, else 0 with the chosen name.
    int getSelectedFont(std::string &name) const;
    QListWidget *fontList() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeSelection();

    IIllustratorHost *m_host;
    QListWidget *m_list;
    std::string m_selected;
};

// The fonts still missing after the automatic request: asks the application to activate,
// show or sell them, follows its change notices, collects the user's replacements and closes
// by itself once no font is missing.
class TypariumDialog : public QDialog, public ITPXChangeNotifier
{
    Q_OBJECT
public:
    enum RowKind { ChoiceRow = 1, FontRow = 2 };

    TypariumDialog(const TPXFontList &fonts, IIllustratorHost *host, QWidget *parent = nullptr);
    ~TypariumDialog() override;

    const ReplacementMap &replacements() const { return m_replacements; }
    const TPXFontList &fontList() const { return m_fontList; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *button(const char *name) const;
    TypariumReplaceDialog *replaceDialog() const { return m_replaceDialog; }

    // Whether the running application is too old (non-zero); the controller's check unless set.
    void setRunningVersionCheck(std::function<int()> check) { m_versionCheck = std::move(check); }

    void OnTPXNotify(const std::string &notice) override;

    // The lines a text takes at the width, in the metrics' font; `height` their total height.
    // Lines may break inside words.
    static std::vector<std::string> breakStringAtWidth(const QFontMetrics &metrics, const std::string &text,
                                                       int width, int &height);

    void synchronizeDialog();
    void updateFontList();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void info();
    void buy();
    void activate();
    void replace();
    void showRow(QTreeWidgetItem *item);
    // Sends the event when the application is reachable and recent enough; false when the
    // dialog ended instead.
    bool sendToApplication(TPXFontBasedEvent &event);
    TPXFontInfoPtr fontOf(const QTreeWidgetItem *item) const;
    QString stateText(const TPXFontInfo &font, QColor &colour) const;
    QString text(int number) const;

    TPXFontList m_fontList;
    ReplacementMap m_replacements;
    IIllustratorHost *m_host;
    TypariumReplaceDialog *m_replaceDialog;
    QTreeWidget *m_list;
    QTimer *m_refresh;
    std::function<int()> m_versionCheck;
    bool m_registered = false;
};

} // namespace TPX::Illustrator
