// The preferences window: panes and their enabling, every bound control storing its key and
// following it, the log-in entry and default handler in the private XDG folders, the
// preview lists, the store account, and renders of every pane.
#include "../activation/scriptedprompt.h"

#include "platform/paths.h"
#include "additions/keychainstores.h"
#include "shell/loginitemscontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/preferenceswindow.h"
#include "shell/widgets/previewpreferencespane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace preferenceswindow_test {

using Preferences::Pane;

namespace {

// The defaults are one shared object, so values written by one test can still be there in the
// next. Tests that depend on a starting value write it first.
UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

QImage renderClear(QWidget &widget, qreal ratio)
{
    // The image has ratio times as many pixels on each side, and the device pixel ratio set next
    // keeps the painting in widget coordinates. A 400 pixel wide window at ratio 2 gives 800
    // pixels.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so whatever the widget leaves unpainted has to be
    // cleared first.
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Answers the next modal dialog with `act` once it is shown.
void whenDialogOpens(std::function<void(QDialog *)> act)
{
    // Must be called before the dialog opens. The timer fires once the event loop turns, which is
    // inside the modal dialog's own loop, while the caller is still blocked. It looks a single
    // time and takes the first visible dialog; if none is up by then, `act` is not run.
    QTimer::singleShot(0, [act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible()) {
                act(dialog);
                return;
            }
        }
    });
}

} // namespace

TEST(PreferencesWindow, ToolbarShowsEnabledPanesAndTitlesTheWindow)
{
    PreferencesController controller;
    PreferencesWindow window(controller);
    window.show();
    EXPECT_EQ(window.windowTitle(), "General");
    window.paneAction(Pane::FontRequests)->trigger();
    EXPECT_EQ(window.windowTitle(), "Font Requests");
    EXPECT_FALSE(window.paneAction(Pane::Server)->isEnabled());

    window.paneAction(Pane::Labels)->trigger();
    controller.setServerRestrictions(false, false, 0);
    // The pane on show was just disabled by the restrictions, so the window has to move to one
    // that is still allowed.
    EXPECT_EQ(window.windowTitle(), "Preview");
    EXPECT_TRUE(window.paneAction(Pane::Preview)->isChecked());
    EXPECT_FALSE(window.paneAction(Pane::Labels)->isEnabled());

    window.showPreviewConfigForDisplayType(2);
    // The tab is found by the display type stored as a property on its page, so the test does not
    // depend on the tab order.
    EXPECT_EQ(window.previewPane()->tabs()->currentWidget()->property("displayType").toInt(), 2);
}

TEST(PreferencesWindow, EveryBoundControlStoresAndFollowsItsKey)
{
    PreferencesController controller;
    PreferencesWindow window(controller);
    // The loop follows the settings tables, so a setting added there is tested without a change
    // here.
    for (const Preferences::PaneInfo &info : Preferences::panes()) {
        for (const Preferences::Setting &setting : Preferences::settingsOfPane(info.pane)) {
            QWidget *pane = window.paneWidget(info.pane);
            // A control is found by its object name, which must equal the key it is bound to. A
            // setting in the table without such a control ends the test here.
            QWidget *control = pane->findChild<QWidget *>(setting.key);
            ASSERT_NE(control, nullptr) << setting.key.toStdString();
            const std::string key = setting.key.toStdString();
            if (auto *box = qobject_cast<QCheckBox *>(control)) {
                const bool before = prefs().boolForKey(setting.key);
                // Some boxes can be disabled by the state of others, and click() does nothing on a
                // disabled box.
                box->setEnabled(true);
                box->click();
                EXPECT_EQ(prefs().boolForKey(setting.key), !before) << key;
                // Both directions are covered: the click must have changed the stored value, and
                // writing the old value back must move the box without a click.
                prefs().setBool(before, setting.key);
                EXPECT_EQ(box->isChecked(), before) << key;
            } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
                // Takes the next entry and wraps at the end: with 3 entries, index 2 goes to 0.
                // The stored integer is the index itself, so the order of the entries is part of
                // the saved format.
                const int other = (combo->currentIndex() + 1) % combo->count();
                combo->setCurrentIndex(other);
                EXPECT_EQ(prefs().integerForKey(setting.key), other) << key;
                prefs().setInteger(0, setting.key);
                EXPECT_EQ(combo->currentIndex(), 0) << key;
            } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
                // A spin box clamps to its range, so both 42 and 7 must lie within the limits of
                // each bound spin box.
                spin->setValue(42);
                EXPECT_EQ(prefs().integerForKey(setting.key), 42) << key;
                prefs().setInteger(7, setting.key);
                EXPECT_EQ(spin->value(), 7) << key;
            } else {
                // Reached when a setting is bound to another kind of widget; that kind then needs
                // its own branch above.
                ADD_FAILURE() << "no control kind for " << key;
            }
        }
    }
}

TEST(PreferencesWindow, LoginEntryAndDefaultHandlerLandInThePrivateFolders)
{
    PreferencesController controller;
    PreferencesWindow window(controller);
    QWidget *general = window.paneWidget(Pane::General);
    auto *login = general->findChild<QCheckBox *>("openAtLogin");
    ASSERT_NE(login, nullptr);
    login->click();
    // The entry is named after the file name of the application path with ".desktop" added, in the
    // autostart folder.
    const QString entry = LoginItemsController::autostartDirectory() + '/'
                          + QFileInfo(PreferencesController::applicationPath()).fileName() + ".desktop";
    EXPECT_TRUE(QFileInfo::exists(entry));
    // Guards the user's real log-in items: the entry has to lie under the configuration folder the
    // test environment supplies.
    EXPECT_TRUE(entry.startsWith(Paths::configHome()));
    EXPECT_TRUE(prefs().boolForKey("openAtLogin"));
    login->click();
    // The second click must delete the file, not merely store that the box is off.
    EXPECT_FALSE(QFileInfo::exists(entry));

    // Skipping leaves the test at this point, so the log-in checks come first and run even without
    // the tool.
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    auto *handler = general->findChild<QCheckBox *>("defaultHandler");
    ASSERT_NE(handler, nullptr);
    handler->click();
    // The choice is read back from the file itself, so a ticked box alone is not enough to pass.
    QFile mimeapps(Paths::configHome() + "/mimeapps.list");
    ASSERT_TRUE(mimeapps.open(QIODevice::ReadOnly));
    const QByteArray text = mimeapps.readAll();
    EXPECT_TRUE(text.contains("font/otf=com.velmora.Typarium.desktop")) << text.constData();
    EXPECT_TRUE(handler->isChecked());
}

TEST(PreferencesWindow, HotKeyIsOfferedOnlyWhereTheDesktopHasOne)
{
    PreferencesController controller;
    PreferencesWindow window(controller);
    // The offscreen platform has neither the portal nor X11.
    auto *reason = window.paneWidget(Pane::General)->findChild<QLabel *>("hotKeyReason");
    ASSERT_NE(reason, nullptr);
    // The disabled control comes with a text that tells the user why.
    EXPECT_FALSE(reason->text().isEmpty());
    EXPECT_FALSE(window.paneWidget(Pane::General)->findChild<QWidget *>("hotKey2")->isEnabled());
}

TEST(PreferencesWindow, PreviewPaneEditsSamplesAndSizes)
{
    ScriptedPrompt prompt;
    // Samples and sizes are stored before the window is built, so the pane starts from known
    // lists. The row numbers and sizes below are counted from these.
    prefs().setObject(QStringList{"Alpha"}, "previewSamples");
    prefs().setObject(QVariantList{72, 48, 12}, "waterfallPreviewSizes");
    PreferencesController controller;
    PreferencesWindow window(controller);
    window.show();
    PreviewPreferencesPane *pane = window.previewPane();

    // A blank sample keeps the sheet open; the typed text arrives.
    whenDialogOpens([](QDialog *sheet) {
        auto *field = sheet->findChild<QLineEdit *>("sampleField");
        auto *ok = sheet->findChild<QPushButton *>();
        // Only spaces count as blank: Return must leave the sheet open, so the same callback can
        // go on and type a real sample.
        field->setText("   ");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(sheet->isVisible());
        field->clear();
        QTest::keyClicks(field, "Hamburgefonstiv");
        QTest::keyClick(field, Qt::Key_Return);
        (void)ok;
    });
    // The index -1 asks for a new sample instead of changing one. The call returns after the
    // callback above has closed the sheet, and true means the text was taken.
    EXPECT_TRUE(pane->editSample(-1));
    EXPECT_EQ(prefs().objectForKey("previewSamples").toStringList(), QStringList({"Alpha", "Hamburgefonstiv"}));
    // The new sample goes to the end and is selected, and the waterfall box offers it at once:
    // "Alpha" plus the new one make 2.
    EXPECT_EQ(pane->sampleList()->currentRow(), 1);
    EXPECT_EQ(pane->waterfallCombo()->count(), 2);

    QTest::keyClicks(pane->waterfallCombo(), "X");
    // Only the end is compared, since the text the box held before the key press is not set by
    // this test.
    EXPECT_TRUE(prefs().stringForKey("waterfallPreviewString").endsWith("X"));
    pane->multilineEdit()->setPlainText("Two\nlines");
    EXPECT_EQ(prefs().stringForKey("multilinePreviewString"), "Two\nlines");

    pane->addSize();
    // A new size is one more than the largest, 72 + 1 = 73, so it goes to the top of the
    // descending list and cannot repeat an existing one.
    EXPECT_EQ(pane->sizeList()->item(0)->text(), "73");
    pane->sizeList()->item(0)->setText("48"); // already there: refused
    EXPECT_EQ(prefs().arrayForKey("waterfallPreviewSizes"), (QVariantList{73, 72, 48, 12}));
    pane->sizeList()->item(0)->setText("30");
    // Changing 73 to 30 sorts the list again: 30 lands between 48 and 12, at row 2, and the
    // selection moves with it.
    EXPECT_EQ(prefs().arrayForKey("waterfallPreviewSizes"), (QVariantList{72, 48, 30, 12}));
    EXPECT_EQ(pane->sizeList()->currentRow(), 2);
    // Each pass relies on the click removing a row; the loop would not end otherwise. It stops at
    // one row because the last size has to stay, which the disabled button then confirms.
    while (pane->sizeList()->count() > 1) {
        pane->sizeList()->setCurrentRow(0);
        pane->sizeRemoveButton()->click();
    }
    pane->sizeList()->setCurrentRow(0);
    EXPECT_FALSE(pane->sizeRemoveButton()->isEnabled());

    // A feature row ticks its choice.
    QTreeWidgetItem *ligatures = pane->featureTree()->topLevelItem(0)->child(0);
    // Flips whatever state the row has, so the test does not need to know the default. The checks
    // below compare with the state after the flip.
    ligatures->setCheckState(0, ligatures->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(pane->settings().isFeatureSelected(1, 2), ligatures->checkState(0) == Qt::Checked);
    // The choice is stored under a key built from its two numbers, here 1 and 2, as 1 when ticked
    // and 0 when not.
    EXPECT_EQ(prefs().dictionaryForKey("opentypeFeaturePreferences").value("check_1_2").toLongLong(),
              ligatures->checkState(0) == Qt::Checked ? 1 : 0);
}

TEST(PreferencesWindow, StorePaneKeepsThePasswordInTheKeychain)
{
    InMemoryKeychainStore keychain;
    // The store is handed over by address and lives on this stack, so it is taken out again at the
    // end of the test. Nothing typed here reaches a real keychain.
    Keychain::setStore(&keychain);
    PreferencesController controller;
    PreferencesWindow window(controller);
    window.show();
    QWidget *store = window.paneWidget(Pane::Store);
    auto *email = store->findChild<QLineEdit *>("storeEmail");
    auto *password = store->findChild<QLineEdit *>("storePassword");
    // The address is typed first because the password is filed under it.
    QTest::keyClicks(email, "me@example.org");
    QTest::keyClicks(password, "hunter2");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("me@example.org"), "hunter2");
    // The password belongs in the keychain alone; it must not turn up as a value in the
    // preferences.
    EXPECT_FALSE(prefs().dictionaryRepresentation().values().contains(QVariant("hunter2")));
    email->clear();
    QTest::keyClicks(email, "m");
    // For an address without a stored password the field is emptied, so the password of one
    // account is not carried over to another.
    EXPECT_TRUE(password->text().isEmpty());
    Keychain::setStore(nullptr);
}

// Every pane drawn at ratio 1 and 2; saved for a reviewer when TYPARIUM_SHOTS_DIR is set.
TEST(PreferencesWindow, EveryPaneRendersSharplyAtBothRatios)
{
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    PreferencesController controller;
    // The server pane is disabled by default, and triggering a disabled action does nothing.
    // Without this call the title check in the loop would fail at that pane.
    controller.setServerRestrictions(true, false, 1);
    PreferencesWindow window(controller);
    window.show();
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    for (const Preferences::PaneInfo &info : Preferences::panes()) {
        window.paneAction(info.pane)->trigger();
        QCoreApplication::processEvents(); // the layouts settle
        ASSERT_EQ(window.windowTitle(), info.label);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = renderClear(window, ratio);
            EXPECT_EQ(image.width(), qRound(window.width() * ratio));
            // The pane's widgets fit inside the window.
            for (QWidget *child : window.paneWidget(info.pane)->findChildren<QWidget *>()) {
                // Widgets on hidden tab pages have no meaningful place in the window, so they are
                // passed over here. The preview pane's other tabs get their own loop below.
                if (child->isVisible()) {
                    EXPECT_TRUE(window.rect().contains(QRect(child->mapTo(&window, QPoint()), child->size())))
                        << info.identifier.toStdString() << " " << child->metaObject()->className();
                }
            }
            if (!folder.isEmpty())
                image.save(QStringLiteral("%1/preferences-%2@%3x.png")
                               .arg(QString::fromLocal8Bit(folder), info.identifier.toLower().replace(' ', '-'))
                               .arg(int(ratio)));
        }
    }
    // The preview pane's other tabs.
    window.paneAction(Pane::Preview)->trigger();
    QTabWidget *tabs = window.previewPane()->tabs();
    for (int tab = 1; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QWidget *child : tabs->currentWidget()->findChildren<QWidget *>()) {
            if (child->isVisible()) {
                EXPECT_TRUE(window.rect().contains(QRect(child->mapTo(&window, QPoint()), child->size())))
                    << tab << " " << child->metaObject()->className();
            }
        }
        if (!folder.isEmpty())
            renderClear(window, 2).save(QStringLiteral("%1/preferences-preview-tab%2@2x.png")
                                       .arg(QString::fromLocal8Bit(folder))
                                       .arg(tab));
    }
    Keychain::setStore(nullptr);
}

} // namespace preferenceswindow_test
