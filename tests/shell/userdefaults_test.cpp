/*
 * Checks the preference store from two sides: through its getters, setters and change signal, and
 * through the property list file it leaves on disk. Tests of the file write through one
 * UserDefaults object, call synchronize() and open a second object on the same path, so the values
 * compared have passed through the file. Registered defaults and user values form two layers: a
 * user value hides the registered one, and only user values are counted and saved. The last two
 * tests turn to the application's own defaults and to the standard store.
 */
#include "additions/userdefaults.h"

#include "platform/paths.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace userdefaults_test {

namespace {

// Removes only the file itself, so a store opened on the path starts without user values. Copies
// kept beside it, such as path + ".damaged", stay and are left to the caller.
QString freshPrefsFile(const QString &name = QStringLiteral("com.velmora.Test"))
{
    const QString path = Paths::preferencesFilePath(name);
    QFile::remove(path);
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile::open() does not create missing parent folders.
    ASSERT_TRUE(Paths::ensureDirectory(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are flushed when the file object goes out of scope, so a caller can open a store
    // on the path right after the return.
    file.write(bytes);
}

// Gives empty bytes both for a file that cannot be opened and for an empty file; use
// QFile::exists() where the difference matters.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A property list written by Python's plistlib, an independent writer.
void writeWithPython(const QString &path, const char *format)
{
    // The doubled backslashes leave the escapes for Python to resolve. The number 9007199254740993
    // is 2^53 + 1, the first whole number a double cannot hold, so a reader that passes integers
    // through a double would return ...992.
    const QString script = QStringLiteral(
        "import plistlib, sys, datetime\n"
        "d = {'flag': True, 'count': -42, 'big': 9007199254740993, 'ratio': 0.1,\n"
        "     'name': 'Zo\\u00eb \\u2013 \\U0001F600', 'list': ['a', 1, False],\n"
        "     'dict': {'inner': 2.5}, 'blob': b'\\x00\\xffdata',\n"
        "     'when': datetime.datetime(2012, 2, 29, 12, 30, 15)}\n"
        "open(sys.argv[1], 'wb').write(plistlib.dumps(d, fmt=plistlib.%1))\n")
                               .arg(QLatin1String(format));
    Paths::ensureDirectory(QFileInfo(path).absolutePath());
    QProcess python;
    // With -c the script text takes the place of argv[0], so the path arrives as sys.argv[1] and
    // needs no quoting inside the script.
    python.start(QString::fromStdString(TestPaths::python()),
                 {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

} // namespace

TEST(UserDefaults, ReadsXmlAndBinaryPropertyListsOfAnotherWriter)
{
    for (const char *format : {"FMT_XML", "FMT_BINARY"}) {
        SCOPED_TRACE(format);
        const QString path = freshPrefsFile();
        writeWithPython(path, format);
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.loadedDamagedFile());
        EXPECT_EQ(defaults.objectForKey("flag"), QVariant(true));
        EXPECT_EQ(defaults.objectForKey("count"), QVariant(qint64(-42)));
        EXPECT_EQ(defaults.integerForKey("big"), 9007199254740993LL);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("ratio"), 0.1);
        // The last character lies outside the 16-bit range and takes two units in a QString, so a
        // reader that handles units singly would break it.
        EXPECT_EQ(defaults.stringForKey("name"), QString::fromUtf8("Zoë – 😀"));
        EXPECT_EQ(defaults.arrayForKey("list"),
                  (QVariantList{QStringLiteral("a"), qint64(1), false}));
        EXPECT_EQ(defaults.dictionaryForKey("dict").value("inner"), QVariant(2.5));
        // The explicit length keeps the leading zero byte from ending the data. The literal is
        // split because "d" and "a" are hex digits and would otherwise be drawn into the \xff
        // escape.
        EXPECT_EQ(defaults.objectForKey("blob"), QVariant(QByteArray("\x00\xff" "data", 6)));
        // Python writes its datetime without a zone as it stands, and property list dates are read
        // as UTC, so the expected time is given in UTC.
        EXPECT_EQ(defaults.objectForKey("when").toDateTime(),
                  QDateTime(QDate(2012, 2, 29), QTime(12, 30, 15), Qt::UTC));
    }
}

TEST(UserDefaults, RoundTripThroughXmlFile)
{
    const QString path = freshPrefsFile();
    const QVariantMap nested{{QStringLiteral("keyCode"), qint64(-1)},
                             {QStringLiteral("modifiers"), qint64(256)}};
    const QDateTime when(QDate(2030, 5, 1), QTime(8, 0, 1), Qt::UTC);
    {
        UserDefaults defaults(path);
        defaults.setBool(true, "openAtLogin");
        // The smallest 64-bit value has no positive counterpart: a reader that parses the digits
        // first and then negates would overflow at 9223372036854775808.
        defaults.setInteger(std::numeric_limits<qint64>::min(), "minimum");
        defaults.setObject(0.1, "ratio");
        defaults.setObject(QStringList{"Äa", "b"}, "previewSamples");
        defaults.setObject(nested, "hotKey2");
        defaults.setObject(QByteArray("\x01\x02", 2), "data");
        defaults.setObject(when, "updateLastCheck");
        // A null QString inside a QVariant is still a valid value, so it is stored as empty text;
        // an invalid QVariant would remove the key.
        defaults.setObject(QString(), "emptyText");
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_TRUE(readFile(path).startsWith("<?xml")) << "the file is written as XML";

    UserDefaults reread(path);
    EXPECT_TRUE(reread.boolForKey("openAtLogin"));
    EXPECT_EQ(reread.integerForKey("minimum"), std::numeric_limits<qint64>::min());
    EXPECT_DOUBLE_EQ(reread.doubleForKey("ratio"), 0.1);
    // The QStringList was saved as a plain array, so it returns as a list of variants.
    EXPECT_EQ(reread.arrayForKey("previewSamples"), (QVariantList{"Äa", "b"}));
    EXPECT_EQ(reread.dictionaryForKey("hotKey2"), nested);
    EXPECT_EQ(reread.objectForKey("data"), QVariant(QByteArray("\x01\x02", 2)));
    EXPECT_EQ(reread.objectForKey("updateLastCheck").toDateTime(), when);
    EXPECT_TRUE(reread.hasUserValueForKey("emptyText"));
    // One entry for each of the eight setters above and nothing besides.
    EXPECT_EQ(reread.dictionaryRepresentation().size(), 8);
}

TEST(UserDefaults, DamagedFileGivesDefaultsAndIsKeptAsideOnFirstWrite)
{
    // The cases cover text, an empty file, two lists that break off and a well-formed list whose
    // root is an array. The last is refused because the store needs a dictionary at the root.
    const QByteArray cases[] = {
        "not a property list at all",
        QByteArray(),
        QByteArray("bplist00\xd1\x01\x02\x51\x61\x09\x08\x0b\x0d\x00\x00", 20), // truncated
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>",
    };
    for (const QByteArray &damaged : cases) {
        SCOPED_TRACE(damaged.toStdString());
        const QString path = freshPrefsFile();
        // The cases share one path. A copy kept from the case before would send this one to
        // ".2.damaged", as the next test shows.
        QFile::remove(path + ".damaged");
        writeFile(path, damaged);

        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.loadedDamagedFile());
        defaults.registerDefaults({{"showConflicts", true}});
        EXPECT_TRUE(defaults.boolForKey("showConflicts"));
        // Registered values answer the getters but are no user values, so this stays empty.
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());

        // Nothing changed: the damaged file stays as it is.
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(readFile(path), damaged);
        EXPECT_FALSE(QFile::exists(path + ".damaged"));

        // The value differs from the registered true, and the second store below registers
        // nothing, so the false it reads can only come from the file.
        defaults.setBool(false, "showConflicts");
        ASSERT_TRUE(defaults.synchronize());
        // The first real write moves the old bytes aside before the new list takes their place.
        EXPECT_EQ(readFile(path + ".damaged"), damaged);
        UserDefaults reread(path);
        EXPECT_FALSE(reread.loadedDamagedFile());
        EXPECT_EQ(reread.objectForKey("showConflicts"), QVariant(false));
    }
}

TEST(UserDefaults, SecondDamagedFileDoesNotReplaceTheFirstKeptOne)
{
    const QString path = freshPrefsFile();
    // The name for a kept copy is already taken, so the next one gets a number: ".2.damaged".
    writeFile(path + ".damaged", "first");
    writeFile(path, "second");
    UserDefaults defaults(path);
    defaults.setBool(true, "x");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(readFile(path + ".damaged"), QByteArray("first"));
    EXPECT_EQ(readFile(path + ".2.damaged"), QByteArray("second"));
}

TEST(UserDefaults, RegisteredValueUntilUserValueAndBackAfterRemove)
{
    UserDefaults defaults(freshPrefsFile());
    defaults.registerDefaults({{"manageFontsOption", 1}, {"labelNameRed", "Red"}});

    EXPECT_EQ(defaults.integerForKey("manageFontsOption"), 1);
    // Zero is a full user value and hides the registered 1; it must not be taken for a missing
    // one.
    defaults.setInteger(0, "manageFontsOption");
    EXPECT_EQ(defaults.integerForKey("manageFontsOption"), 0);
    // The registered value can be read even while a user value hides it.
    EXPECT_EQ(defaults.initialValueForKey("manageFontsOption"), QVariant(qint64(1)));
    defaults.removeObjectForKey("manageFontsOption");
    EXPECT_EQ(defaults.integerForKey("manageFontsOption"), 1);
    EXPECT_FALSE(defaults.hasUserValueForKey("manageFontsOption"));

    // Setting an invalid value is the same as removing.
    defaults.setObject("Crimson", "labelNameRed");
    defaults.setObject(QVariant(), "labelNameRed");
    EXPECT_EQ(defaults.stringForKey("labelNameRed"), "Red");

    // Keys nobody registered read as absent: NO and 0.
    EXPECT_FALSE(defaults.objectForKey("neverRegistered").isValid());
    EXPECT_FALSE(defaults.boolForKey("neverRegistered"));
    EXPECT_EQ(defaults.integerForKey("neverRegistered"), 0);
    EXPECT_TRUE(defaults.arrayForKey("neverRegistered").isEmpty());
}

TEST(UserDefaults, TypedGettersReadOtherPropertyListTypes)
{
    UserDefaults defaults(freshPrefsFile());
    struct Case { QVariant value; bool asBool; qint64 asInteger; double asDouble; QString asString; };
    // Text gives its leading number: " 12px" skips the space and stops at "p", giving 12, and
    // "-3.5" as an integer is cut towards zero to -3. As a bool, "YES" is true although its number
    // is 0. A double beyond the 64-bit range, such as 1e300, is held at the largest integer, and a
    // list has no single value, so it reads as false, 0 and empty text.
    const Case cases[] = {
        {true, true, 1, 1.0, "1"},
        {qint64(0), false, 0, 0.0, "0"},
        {2.75, true, 2, 2.75, "2.75"},
        {"YES", true, 0, 0.0, "YES"},
        {"no", false, 0, 0.0, "no"},
        {" 12px", true, 12, 12.0, " 12px"},
        {"-3.5", true, -3, -3.5, "-3.5"},
        {1e300, true, std::numeric_limits<qint64>::max(), 1e300, "1.0000000000000001e+300"},
        {QVariantList{1}, false, 0, 0.0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // The same key is overwritten in each pass, so a value that was not replaced would fail
        // the next case.
        defaults.setObject(c.value, "k");
        EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("k"), c.asString);
    }
}

TEST(UserDefaults, RefusesValuesThatAreNoPropertyListType)
{
    UserDefaults defaults(freshPrefsFile());
    defaults.setObject("kept", "k");
    defaults.setObject(QColor(Qt::red), "k");
    // One unfit element inside the list is enough to refuse the whole list. A refused value leaves
    // the old one in place, unlike an invalid QVariant, which removes it.
    defaults.setObject(QVariantList{1, QVariant::fromValue(QPoint(1, 2))}, "k");
    EXPECT_EQ(defaults.stringForKey("k"), "kept");
}

TEST(UserDefaults, ValueChangedFollowsEffectiveChangesAcrossThreads)
{
    UserDefaults defaults(freshPrefsFile());
    QStringList emitted;
    // Connected without a receiver object, so the lambda runs at once on whichever thread changes
    // the value.
    QObject::connect(&defaults, &UserDefaults::valueChanged,
                     [&emitted](const QString &key) { emitted << key; });
    defaults.registerDefaults({{"a", 1}});
    defaults.setInteger(2, "a");
    defaults.setInteger(2, "a"); // same value: no change
    defaults.removeObjectForKey("a");
    defaults.removeObjectForKey("a"); // nothing to remove
    defaults.registerDefaults({{"a", 1}}); // same registration
    // The three signals are absent to 1 by registering, 1 to 2 by setting, and 2 back to 1 by
    // removing. The other three calls leave the effective value as it was.
    EXPECT_EQ(emitted, (QStringList{"a", "a", "a"}));

    QObject receiver; // lives on the main thread: the signal is queued to it
    QStringList received;
    QObject::connect(&defaults, &UserDefaults::valueChanged, &receiver,
                     [&](const QString &key) {
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         received << key;
                     });
    std::thread worker([&] { defaults.setBool(true, "fromWorker"); });
    worker.join();
    // The worker has ended, so its signal has been emitted, but the queued call waits until the
    // main thread handles its events.
    EXPECT_TRUE(received.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QStringList{"fromWorker"});
}

TEST(UserDefaults, ConcurrentSettersFromThreadsLoseNothing)
{
    const QString path = freshPrefsFile();
    UserDefaults defaults(path);
    constexpr int kThreads = 8;
    constexpr int kKeys = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because t changes while earlier threads are
        // already running.
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < kKeys; ++i) {
                // Each thread has its own keys, so a lost write shows as a missing key and is not
                // covered by another thread. The read that follows takes the neighbour's key,
                // which may not be set yet, so its result is ignored.
                const QString key = QStringLiteral("k%1_%2").arg(t).arg(i);
                defaults.setInteger(i, key);
                (void)defaults.integerForKey(QStringLiteral("k%1_%2").arg((t + 1) % kThreads).arg(i));
                // Each thread saves at i = 0, 50, 100, 150, 200 and 250, which makes 48 saves in
                // among the setters.
                if (i % 50 == 0)
                    defaults.synchronize();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Needed after the joins: values set after a thread's last save, from 251 to 299, may so far
    // be in memory only.
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reread(path);
    // 8 threads with 300 keys each make 2400 entries.
    EXPECT_EQ(reread.dictionaryRepresentation().size(), kThreads * kKeys);
    EXPECT_EQ(reread.integerForKey("k7_299"), 299);
}

TEST(UserDefaults, ArchivedColorsRoundTrip)
{
    for (const QColor &color : {QColor(255, 59, 48), QColor(0, 0, 0, 0), QColor(1, 2, 3, 128),
                                QColor::fromHsv(200, 30, 70)}) {
        const QVariant archived = UserDefaults::archivedColor(color);
        // Going through the XML bytes tests that the colour parts survive as text, not just in
        // memory.
        const QByteArray xml = UserDefaults::xmlDataFromPropertyList(archived);
        // QColor compares the colour model as well, so the HSV colour has to be turned into RGB to
        // equal the one read back.
        EXPECT_EQ(UserDefaults::unarchivedColor(UserDefaults::propertyListFromData(xml)),
                  color.toRgb());
    }
    EXPECT_FALSE(UserDefaults::unarchivedColor(QVariant("red")).isValid());
    // Shaped like an archived colour, but a Red of 2.0 lies outside 0 to 1.
    EXPECT_FALSE(UserDefaults::unarchivedColor(QVariantMap{{"ColorSpace", "sRGB"},
                                                           {"Red", 2.0},
                                                           {"Green", 0.0},
                                                           {"Blue", 0.0}})
                     .isValid());
}

TEST(UserDefaults, DeeplyNestedInputIsRefusedWithoutCrash)
{
    QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The tags are balanced and the XML is well formed, so only the depth of 2000 can be the
    // reason for the refusal. A reader that calls itself for each level has to stop at a limit
    // before the stack runs out.
    for (int i = 0; i < 2000; ++i)
        xml += "<array>";
    xml += "<true/>";
    for (int i = 0; i < 2000; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(UserDefaults::propertyListFromData(xml).isValid());
}

// The keys that come from the bundle resource "defaults".
static const char *const kKeysFromDefaults[] = {
    "manageFontsOption", "openAtLogin", "showConflicts", "showOpenTypeFeatures",
    "opentypeFeaturePreferences", "previewSamples", "waterfallPreviewString",
    "waterfallPreviewSizes", "labelColorRed", "labelColorOrange", "labelColorYellow",
    "labelColorGreen", "labelColorBlue", "labelColorPurple", "labelColorGray",
    "fontRequestsAllowOther", "exportPanelMaintainStructure", "previewDragToFinderFormat"};

TEST(ApplicationDefaults, ResourceHoldsEveryKeyWithItsType)
{
    QFile resource(Paths::resourcePath("defaults.plist"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QVariantMap fromResource = UserDefaults::propertyListFromData(resource.readAll()).toMap();
    for (const char *key : kKeysFromDefaults)
        EXPECT_TRUE(fromResource.contains(key)) << key;

    // The label names are looked up here and not in the list of resource keys above.
    const QVariantMap defaults = applicationDefaults();
    for (const char *label : {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}) {
        EXPECT_EQ(defaults.value(QStringLiteral("labelName") + label).toString(), label);
        EXPECT_TRUE(UserDefaults::unarchivedColor(defaults.value(QStringLiteral("labelColor") + label))
                        .isValid())
            << label;
    }
    const QVariantList sizes = defaults.value("waterfallPreviewSizes").toList();
    // With an empty list the loop below would pass without testing anything.
    ASSERT_FALSE(sizes.isEmpty());
    for (int i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i].typeId(), QMetaType::LongLong);
        EXPECT_GT(sizes[i].toLongLong(), 0);
        if (i > 0) {
            // Strictly smaller, so a size listed twice fails too.
            EXPECT_LT(sizes[i].toLongLong(), sizes[i - 1].toLongLong()) << "largest first";
        }
    }
    for (const QVariant &sample : defaults.value("previewSamples").toList())
        EXPECT_FALSE(sample.toString().isEmpty());
    // A missing key would also read as 0 and pass the range; its presence is tested with the
    // resource keys above.
    const qint64 format = defaults.value("previewDragToFinderFormat").toLongLong();
    EXPECT_TRUE(format >= 0 && format <= 4);
    // The stored type is compared because toBool() would accept a number or a text as well.
    EXPECT_EQ(defaults.value("openAtLogin").typeId(), QMetaType::Bool);
    // Absent on purpose: the built-in text and "no hot key" apply.
    EXPECT_FALSE(defaults.contains("multilinePreviewString"));
    EXPECT_FALSE(defaults.contains("hotKey2"));
}

TEST(ApplicationDefaults, LabelNamesRestoreToRegisteredNamesInStandardDomain)
{
    UserDefaults &standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(standard.filePath(), Paths::preferencesFilePath("com.velmora.Typarium"));
    registerApplicationDefaults();
    registerApplicationDefaults(); // once per process
    EXPECT_EQ(standard.initialValueForKey("labelNameGray"), QVariant("Gray"));

    standard.setObject("Urgent", "labelNameRed");
    EXPECT_EQ(standard.stringForKey("labelNameRed"), "Urgent");
    standard.removeObjectForKey("labelNameRed");
    EXPECT_EQ(standard.stringForKey("labelNameRed"), "Red");
    EXPECT_EQ(standard.integerForKey("manageFontsOption"), 0);

    // Gives synchronize() a change to write; a store without changes leaves its file alone.
    standard.setBool(true, "showConflicts");
    ASSERT_TRUE(standard.synchronize());
    EXPECT_TRUE(QFile::exists(Paths::preferencesFilePath("com.velmora.Typarium")));
}

} // namespace userdefaults_test
