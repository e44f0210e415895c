// The preferences' own logic: pane enabling, log-in item, default handler, labels,
// hot key storage, preview lists and features, and the store account over the keychain.
#include "../activation/scriptedprompt.h"

#include "additions/notificationcenter.h"
#include "platform/paths.h"
#include "additions/keychainstores.h"
#include "inspect/previewconfiguration.h"
#include "shell/loginitemscontroller.h"
#include "shell/preferencescontroller.h"
#include "shell/preferencespreview.h"
#include "shell/preferencesstore.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace preferences_test {

using Preferences::Pane;

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

QString readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Counts the notifications of one name that arrive while action runs. The count is read as soon as
// action returns, so a post delivered later would be missed.
int postsOf(const char *name, const std::function<void()> &action)
{
    int count = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(name),
                                                    [&](const QVariant &, const QVariantMap &) { ++count; });
    action();
    return count;
}

} // namespace

TEST(Preferences, PanesFollowTheServerRestrictions)
{
    PreferencesController controller;
    ASSERT_EQ(Preferences::panes().size(), 11);
    EXPECT_FALSE(controller.isPaneEnabled(Pane::Server)) << "no server known";
    EXPECT_TRUE(controller.showPane(Pane::Labels));

    // Labels was the selected pane and is now disabled, so the selection has to move to one that
    // is still enabled.
    controller.setServerRestrictions(false, false, 1);
    EXPECT_EQ(controller.selectedPane(), Pane::Preview);
    // Goes through the whole list and not just a few panes, so a pane added later has to obey the
    // restriction too.
    for (const Preferences::PaneInfo &info : Preferences::panes())
        EXPECT_EQ(controller.isPaneEnabled(info.pane), info.pane == Pane::Preview || info.pane == Pane::Update)
            << info.identifier.toStdString();
    EXPECT_FALSE(controller.showPane(Pane::General));

    // The reverse of the case above: the Server pane opens up and Update is now the one that is
    // closed.
    controller.setServerRestrictions(true, true, 1);
    EXPECT_TRUE(controller.isPaneEnabled(Pane::Server));
    EXPECT_FALSE(controller.isPaneEnabled(Pane::Update));
    EXPECT_TRUE(controller.showPane(Pane::Update) == false);
}

TEST(Preferences, OpenAtLoginWritesTheAutostartEntry)
{
    PreferencesController controller;
    // The entry is named after the program file, so "/usr/bin/x" would give "x.desktop".
    const QString entry = LoginItemsController::autostartDirectory() + '/'
                          + QFileInfo(PreferencesController::applicationPath()).fileName() + ".desktop";
    controller.setOpenAtLogin(true);
    EXPECT_TRUE(prefs().boolForKey("openAtLogin"));
    EXPECT_TRUE(readAll(entry).contains(PreferencesController::applicationPath())) << entry.toStdString();
    EXPECT_TRUE(entry.startsWith(Paths::configHome()));

    controller.setOpenAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(prefs().boolForKey("openAtLogin"));

    // Someone else adds the entry: the option follows.
    LoginItemsController::sharedController().addApplicationWithPath(PreferencesController::applicationPath(), false, false);
    // The stored option is brought in line with the autostart folder by this call, which the test
    // makes itself in place of a change notice.
    controller.loginItemsListDidChange();
    EXPECT_TRUE(prefs().boolForKey("openAtLogin"));
}

TEST(Preferences, DefaultHandlerGoesThroughXdgMimeIntoThePrivateFolders)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    PreferencesController controller;
    const QStringList types = PreferencesController::fontMimeTypes();
    ASSERT_TRUE(types.contains("font/ttf") && types.contains("font/otf")) << types.join(' ').toStdString();
    EXPECT_FALSE(types.join(' ').contains("opendocument"));
    const QString mimeapps = Paths::configHome() + "/mimeapps.list";
    QDir().mkpath(Paths::configHome());
    // A line for an unrelated type is there beforehand, so that the end of the test can show it
    // survives both setting and withdrawing the handler.
    QFile other(mimeapps);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Default Applications]\ntext/plain=editor.desktop;\n");
    // Closing writes out the buffered text before another program reads and changes the file.
    other.close();

    ASSERT_TRUE(controller.setDefaultHandlerForFontFiles(true));
    EXPECT_TRUE(PreferencesController::isDefaultHandlerForFontFiles());
    EXPECT_TRUE(readAll(mimeapps).contains("font/ttf=com.velmora.Typarium.desktop"));
    // The association names a desktop file, which has to exist in the data folder for the handler
    // to be found.
    EXPECT_TRUE(QFileInfo::exists(Paths::dataHome() + "/applications/com.velmora.Typarium.desktop"));

    ASSERT_TRUE(controller.setDefaultHandlerForFontFiles(false));
    EXPECT_FALSE(PreferencesController::isDefaultHandlerForFontFiles());
    EXPECT_FALSE(readAll(mimeapps).contains("com.velmora.Typarium.desktop"));
    EXPECT_TRUE(readAll(mimeapps).contains("text/plain=editor.desktop;"));
}

TEST(Preferences, DuplicateNameWarningOnceUntilAnotherChoice)
{
    ScriptedPrompt prompt;
    PreferencesController controller;
    // The first 2 warns and the second is silent because nothing changed. The 0 makes the warning
    // due again, so the last 2 gives the second alert.
    for (int option : {2, 2, 0, 2})
        controller.duplicateActivationOptionDidChange(option);
    EXPECT_EQ(prompt.alerts, QStringList({"Warning", "Warning"}));
}

TEST(Preferences, LabelResetKeepsNamesWhenOnlyColoursAreRestored)
{
    ScriptedPrompt prompt;
    PreferencesController controller;
    // The defaults have to be registered before the red label's colour is read, since that value
    // is compared with the one the reset brings back.
    registerApplicationDefaults();
    const QVariant red = prefs().objectForKey("labelColorRed");
    prefs().setObject(UserDefaults::archivedColor(Qt::black), "labelColorRed");
    prefs().setString("Urgent", "labelNameRed");

    // Answers are button numbers: 1 leaves everything as it is, 2 restores the colours, 0 restores
    // colours and names.
    prompt.answer({1}); // Cancel
    EXPECT_FALSE(controller.resetLabels());
    prompt.answer({2}); // colours only
    // Exactly one post is expected for the whole reset, so observers redraw once.
    EXPECT_EQ(postsOf("labelColorPreferencesChanged", [&] { EXPECT_TRUE(controller.resetLabels()); }), 1);
    EXPECT_EQ(prefs().objectForKey("labelColorRed"), red);
    EXPECT_EQ(prefs().stringForKey("labelNameRed"), "Urgent");
    prompt.answer({0}); // all
    controller.resetLabels();
    // The reset removes the stored name instead of writing the default over it, so the registered
    // default shows through again.
    EXPECT_FALSE(prefs().hasUserValueForKey("labelNameRed"));
}

TEST(Preferences, HotKeyIsStoredInTheDictionaryForm)
{
    PreferencesController::setHotKeyText("Ctrl+Alt+F");
    const QVariantMap stored = prefs().dictionaryForKey("hotKey2");
    EXPECT_EQ(stored.value("keyCode").toLongLong(), qint64(Qt::Key_F));
    // Ctrl and Alt are stored as 0x1000 and 0x800, together 0x1800. These are not Qt's own
    // modifier bits, so the text has to be converted both ways.
    EXPECT_EQ(stored.value("modifiers").toLongLong(), 0x1000 | 0x800);
    EXPECT_EQ(PreferencesController::hotKeyText(), "Ctrl+Alt+F");
    PreferencesController::setHotKeyText(QString());
    EXPECT_EQ(PreferencesController::hotKeyText(), QString());

    using Backend = GlobalHotKeySupport::Backend;
    // With "xcb" the first argument makes no difference. With "wayland" it decides between the
    // portal and no backend at all, and in the last case a reason must come along.
    EXPECT_EQ(GlobalHotKeySupport::decide(true, "xcb").backend, Backend::X11);
    EXPECT_EQ(GlobalHotKeySupport::decide(false, "xcb").backend, Backend::X11);
    EXPECT_EQ(GlobalHotKeySupport::decide(true, "wayland").backend, Backend::Portal);
    const GlobalHotKeySupport none = GlobalHotKeySupport::decide(false, "wayland");
    EXPECT_EQ(none.backend, Backend::None);
    EXPECT_FALSE(none.reason.isEmpty());
}

TEST(PreviewSettings, SamplesRejectBlankAndDuplicateTextAndStoreEveryChange)
{
    // Stored before the object is made, because the settings start from the stored list.
    prefs().setObject(QStringList{"Alpha", "Beta"}, "previewSamples");
    PreviewSettings settings;
    EXPECT_FALSE(settings.acceptSample("   \n"));
    // Without a row the text is a new sample, so an equal one anywhere in the list is a duplicate.
    // With a row, that row's own text does not count, which is why "Beta" for row 0 still fails:
    // it belongs to row 1.
    EXPECT_FALSE(settings.acceptSample("Alpha"));
    EXPECT_TRUE(settings.acceptSample("Alpha", 0)); // editing without a change is fine
    EXPECT_FALSE(settings.acceptSample("Beta", 0));
    EXPECT_EQ(PreviewSettings::sampleTextWithoutLineFeeds("Ga\nmma\n"), "Gamma");
    EXPECT_EQ(postsOf("PrefPreviewSamplesDidChange", [&] { EXPECT_TRUE(settings.acceptSample("Gamma")); }), 1);
    EXPECT_EQ(prefs().objectForKey("previewSamples").toStringList(), QStringList({"Alpha", "Beta", "Gamma"}));

    // The result is the row where the sample ends up, which a view needs to keep it selected.
    EXPECT_EQ(settings.moveSample(2, 0), 0);
    EXPECT_EQ(settings.samples(), QStringList({"Gamma", "Alpha", "Beta"}));
    // The target is a gap counted before the sample is taken out. Moving row 0 to gap 3, the end
    // of a list of three, leaves it at row 2.
    EXPECT_EQ(settings.moveSample(0, 3), 2);
    EXPECT_EQ(settings.samples(), QStringList({"Alpha", "Beta", "Gamma"}));
    settings.removeSample(1);
    EXPECT_EQ(prefs().objectForKey("previewSamples").toStringList(), QStringList({"Alpha", "Gamma"}));
    settings.restoreSamples();
    EXPECT_EQ(settings.samples(), prefs().initialValueForKey("previewSamples").toStringList());
}

TEST(PreviewSettings, WaterfallSizesStayUniquePositiveAndLargestFirst)
{
    // Stored out of order on purpose: the list is sorted when it is read, not just when it is
    // edited.
    prefs().setObject(QVariantList{12, 72, 48}, "waterfallPreviewSizes");
    PreviewSettings settings;
    EXPECT_EQ(settings.waterfallSizes(), QList<int>({72, 48, 12}));
    // A new size is one more than the largest, here 72 + 1 = 73. That makes it unique and puts it
    // at row 0, the row returned.
    EXPECT_EQ(settings.addWaterfallSize(), 0);
    EXPECT_EQ(settings.waterfallSizes(), QList<int>({73, 72, 48, 12}));
    // 48 is already in the list, and 0 and -3 are not positive.
    for (int bad : {48, 0, -3})
        EXPECT_FALSE(settings.setWaterfallSize(0, bad)) << bad;
    int row = -1;
    // Changing 73 to 30 sorts the list again into 72, 48, 30, 12, so the edited size moves from
    // row 0 to row 2 and the caller learns its new place through the pointer.
    EXPECT_TRUE(settings.setWaterfallSize(0, 30, &row));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(prefs().arrayForKey("waterfallPreviewSizes"), (QVariantList{72, 48, 30, 12}));
    EXPECT_TRUE(settings.waterfallSizesDifferFromInitial());
    settings.resetWaterfallSizes();
    EXPECT_FALSE(settings.waterfallSizesDifferFromInitial());
    // Ends only because each removal shortens the list while more than one size is left.
    while (settings.waterfallSizes().size() > 1)
        settings.removeWaterfallSize(0);
    EXPECT_FALSE(settings.canRemoveWaterfallSize(0));
    // The last size stays, so the waterfall always has something to draw.
    settings.removeWaterfallSize(0);
    EXPECT_EQ(settings.waterfallSizes().size(), 1);
}

TEST(PreviewSettings, MultilineTextIsRepairedOnceAndFeaturesCarryForward)
{
    PreviewSettings plain;
    EXPECT_EQ(plain.multilineText(), PreviewSettings::builtInMultilineText());
    EXPECT_EQ(PreviewSettings::builtInMultilineText().size(), 136);
    // Showing the built-in text must not store it as if the user had typed it.
    EXPECT_FALSE(prefs().hasUserValueForKey("multilinePreviewString"));

    // The control character 7 stands where the letter "a" belongs, and the repair puts the letter
    // back instead of dropping the character, giving "Bad". The escape takes exactly four digits,
    // so the "d" after it is a letter of its own.
    prefs().setString(QStringLiteral("B\u0007d"), "multilinePreviewString");
    prefs().setObject(QVariantMap{{"check_3_12", 1}, {"check_3_8", 0}}, "opentypeFeaturePreferences");
    // Making the object runs both the repair and the carrying forward on what is stored, so the
    // stored values have to be in place before this line.
    PreviewSettings settings;
    EXPECT_EQ(settings.multilineText(), "Bad");
    prefs().setString(QStringLiteral("B\u0007d"), "multilinePreviewString");
    EXPECT_EQ(PreviewSettings().multilineText(), QStringLiteral("B\u0007d")); // never again

    const QVariantMap features = prefs().dictionaryForKey("opentypeFeaturePreferences");
    // The choice check_3_12 was on and becomes check_37_1, and the old key goes away. The choice
    // check_3_8 was off, so no check_38_1 is made from it.
    EXPECT_EQ(features.value("check_37_1").toLongLong(), 1);
    EXPECT_FALSE(features.contains("check_3_12"));
    EXPECT_FALSE(features.contains("check_38_1"));
    QVariantMap back = features;
    // With true the choices are carried the other way, so check_37_1 gives check_3_12 again.
    PreviewSettings::carryFeatureChoices(back, true);
    EXPECT_EQ(back.value("check_3_12").toLongLong(), 1);

    // While the features are applied, every choice reaches the previews as the OpenType
    // settings they draw with.
    prefs().setBool(true, "showOpenTypeFeatures");
    // Reads the shared configuration anew at each call and writes a feature that is switched off
    // with a leading "-", so a comparison also tells on from off.
    const auto previewTags = [] {
        QList<QByteArray> tags;
        for (const TextEngine::FeatureSetting &setting : PreviewCellConfig::sharedConfig().featureSettings())
            tags << (setting.value ? setting.tag : "-" + setting.tag);
        return tags;
    };
    settings.selectNoFeatures();
    EXPECT_TRUE(previewTags().isEmpty());
    settings.setFeatureSelected(1, 2, true);
    settings.setFeatureSelected(21, 0, true);
    EXPECT_EQ(previewTags(), (QList<QByteArray>{"liga", "onum"}));
    // Type 21 allows one choice at a time, so its key stores the number of the chosen setting. The
    // 0 here means that setting 0 is chosen, not that the feature is off.
    EXPECT_EQ(prefs().dictionaryForKey("opentypeFeaturePreferences").value("radio_21").toLongLong(), 0);
    settings.selectAllFeatures();
    EXPECT_TRUE(previewTags().contains("sups"));
    prefs().setBool(false, "showOpenTypeFeatures");
    // Writing the preference directly does not pass through the settings object, so the stored
    // state has to be applied by hand. The choices stay stored, but none reaches the previews.
    PreviewSettings::applyStoredSettings();
    EXPECT_TRUE(previewTags().isEmpty());
}

TEST(StoreAccount, PasswordLivesInTheKeychainUnderTheAddress)
{
    InMemoryKeychainStore store;
    // From here the keychain functions work on this local store, which has to be taken out again
    // at the end of the test before it is destroyed.
    Keychain::setStore(&store);
    Keychain::putPasswordInKeychainForEmail("other@example.org", "keep");
    StoreAccountSettings account;
    account.setEmail("me@example.org");
    EXPECT_TRUE(account.setPassword("pw"));
    EXPECT_EQ(prefs().stringForKey("storeSignInEmail"), "me@example.org");
    // Looks through the values of all preferences and not just one key, so the password may not
    // turn up under another name.
    EXPECT_FALSE(prefs().dictionaryRepresentation().values().contains(QVariant("pw")));

    // A second object shows that the address comes back from the preferences and the password from
    // the keychain, not from the first object's memory.
    StoreAccountSettings again;
    EXPECT_EQ(again.password(), "pw");
    // Retyping the address forgets no account's password.
    again.setEmail("m");
    // No password is stored for "m", so the half-typed address shows an empty one while the items
    // of both full addresses remain.
    EXPECT_EQ(again.password(), QString());
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("me@example.org"), "pw");
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("other@example.org"), "keep");
    // Emptying the password field removes the address's item, and only that one.
    again.setEmail("me@example.org");
    EXPECT_TRUE(again.setPassword(QString()));
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("me@example.org"), QString());
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("other@example.org"), "keep");
    Keychain::setStore(nullptr);
}

TEST(StoreAccount, NewPasswordIsAskedOnlyForAValidAddress)
{
    ScriptedPrompt prompt;
    QStringList requested;
    // The handler holds a reference to the local list, so it is replaced by an empty one before
    // the test ends.
    StoreAccountSettings::setNewPasswordRequest([&](const QString &email) { requested << email; });
    StoreAccountSettings account;
    account.setEmail("not an address");
    // An invalid address stops at a warning, before the question is put and before the handler is
    // called.
    EXPECT_FALSE(account.requestNewPassword());
    account.setEmail("me@example.org");
    // Button 1 declines and button 0 agrees. Both runs show the question, so the list below holds
    // it twice after the one warning, while the handler got the address once.
    prompt.answer({1});
    EXPECT_FALSE(account.requestNewPassword());
    prompt.answer({0});
    EXPECT_TRUE(account.requestNewPassword());
    EXPECT_EQ(requested, QStringList{"me@example.org"});
    EXPECT_EQ(prompt.alerts, QStringList({"Warning", "Forgot Password?", "Forgot Password?"}));
    StoreAccountSettings::setNewPasswordRequest({});
}

} // namespace preferences_test
