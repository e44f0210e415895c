#include "print/pagesetup.h"

#include "additions/userdefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pagesetup_test {

namespace {

class FakePrinters : public PrinterProvider
{
public:
    QStringList printers() const override { return {QStringLiteral("Office"), QStringLiteral("Broken")}; }
    QString defaultPrinter() const override { return QStringLiteral("Office"); }
    QList<PaperEntry> papers(const QString &printer) const override
    {
        if (printer != QLatin1String("Office"))
            return {};
        return {{QStringLiteral("Letter"), QStringLiteral("Letter"), {612, 792}, {18, 10, 12, 30}},
                {QStringLiteral("A4"), QStringLiteral("A4"), {595, 842}, {5, 5, 5, 5}}};
    }
    QString defaultPaperIdentifier() const override { return QStringLiteral("Letter"); }
};

} // namespace

TEST(PageSetup, PrintersPapersAndEffectiveMargins)
{
    PageSetup setup(std::make_shared<FakePrinters>());
    // A printer without papers is not offered.
    EXPECT_EQ(setup.printerTitles(), (QStringList{PageSetup::anyPrinterTitle(), QStringLiteral("Office")}));
    EXPECT_EQ(setup.printer(), QStringLiteral("Office"));
    EXPECT_EQ(setup.papers().at(setup.paperIndex()).name, QStringLiteral("Letter"));

    setup.setMargins(QMarginsF(10, 40, -3, 20));
    EXPECT_EQ(setup.margins(), QMarginsF(18, 40, 12, 30));
    setup.setLandscape(true);
    EXPECT_EQ(setup.paperSize(), QSizeF(792, 612));
    // Turned: the left border is the former top one, the top the former right one.
    EXPECT_EQ(setup.paperMargins(), QMarginsF(10, 12, 30, 18));
    EXPECT_EQ(setup.margins(), QMarginsF(10, 40, 30, 20));

    // The paper chosen for a printer comes back with it.
    setup.selectPaper(1);
    setup.selectPrinter(PageSetup::anyPrinterTitle());
    EXPECT_EQ(setup.papers().at(setup.paperIndex()).identifier, QStringLiteral("A4"));
    EXPECT_EQ(setup.paperMargins(), QMarginsF());
    setup.selectPaper(0);
    setup.selectPrinter(QStringLiteral("Office"));
    EXPECT_EQ(setup.papers().at(setup.paperIndex()).name, QStringLiteral("A4"));

    // Without printers the generic papers serve.
    PageSetup none(nullptr);
    EXPECT_EQ(none.printerTitles().size(), 1);
    EXPECT_NEAR(none.paperSize().width(), 595, 1);
    EXPECT_NEAR(PageSetup::displayToPoints(PageSetup::pointsToDisplay(123)), 123, 1e-9);
}

namespace {

// A photo printer that lists borderless twins, one of them before its plain paper.
class PhotoPrinter : public PrinterProvider
{
public:
    QStringList printers() const override { return {QStringLiteral("Photo")}; }
    QString defaultPrinter() const override { return QStringLiteral("Photo"); }
    QList<PaperEntry> papers(const QString &) const override
    {
        return {{QStringLiteral("A4"), QStringLiteral("A4"), {595, 842}, {12, 12, 12, 12}},
                {QStringLiteral("A4 (Borderless)"), QStringLiteral("A4.FB"), {595, 842}, {-1, 0, 0, 0}},
                {QStringLiteral("A6 (Borderless)"), QStringLiteral("A6.FB"), {298, 420}, {}},
                {QStringLiteral("A6"), QStringLiteral("A6"), {298, 420}, {8, 8, 8, 8}}};
    }
    QString defaultPaperIdentifier() const override { return QStringLiteral("A4"); }
};

QStringList names(const QList<PaperEntry> &papers)
{
    QStringList list;
    for (const PaperEntry &paper : papers)
        list.append(paper.name);
    return list;
}

} // namespace

TEST(PageSetup, BorderlessTwinsCustomPapersAndKeptMargins)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    // The user's own sizes, listed by name with numbers by value; a size without width is left out.
    auto entry = [](double width, double height, double margin) {
        return QVariantMap{{QStringLiteral("width"), width}, {QStringLiteral("height"), height},
                           {QStringLiteral("top"), margin}, {QStringLiteral("left"), margin},
                           {QStringLiteral("right"), margin}, {QStringLiteral("bottom"), margin}};
    };
    defaults.setObject(QVariantMap{{QStringLiteral("Card 10"), entry(300, 200, 4)},
                                   {QStringLiteral("Card 9"), entry(250, 180, 0)},
                                   {QStringLiteral("Broken"), entry(0, 100, 0)}},
                       PageSetup::customPapersKey());
    defaults.setDouble(30, QStringLiteral("print_paperMargin_left"));
    defaults.setDouble(5, QStringLiteral("print_paperMargin_top"));

    PageSetup setup(std::make_shared<PhotoPrinter>(), &defaults);
    EXPECT_EQ(names(setup.papers()), (QStringList{"A4", "A6 (Borderless)", "A6", "Card 9", "Card 10"}));
    const PaperEntry a4 = setup.papers().at(0);
    EXPECT_EQ(names(a4.variants), (QStringList{"A4", "A4 (Borderless)"}));
    EXPECT_TRUE(setup.papers().at(2).variants.isEmpty()) << "a borderless paper listed first stays apart";

    // The plain twin is chosen first; the kept margins count where above the paper's border.
    EXPECT_EQ(setup.paperIndex(), 0);
    EXPECT_EQ(setup.currentPaper().identifier, QStringLiteral("A4"));
    EXPECT_EQ(setup.margins(), QMarginsF(30, 12, 36, 36));
    // The borderless twin has its own border (a negative one counts as none).
    setup.selectPaper(0, 1);
    EXPECT_EQ(setup.currentPaper().identifier, QStringLiteral("A4.FB"));
    EXPECT_EQ(setup.paperMargins(), QMarginsF());
    EXPECT_EQ(setup.margins(), QMarginsF(30, 5, 36, 36));
    EXPECT_TRUE(setup.geometry().customPaperName.isEmpty());

    // A custom paper prints as a paper of its own name.
    setup.selectPaper(4);
    EXPECT_EQ(setup.paperSize(), QSizeF(300, 200));
    EXPECT_EQ(setup.paperMargins(), QMarginsF(4, 4, 4, 4));
    EXPECT_EQ(setup.geometry().customPaperName, QStringLiteral("Card 10"));

    // Typed margins below the border are raised to it, and the effective ones are kept.
    setup.setMargins(QMarginsF(1, 2, 20, 22));
    EXPECT_EQ(setup.margins(), QMarginsF(4, 4, 20, 22));
    const std::pair<const char *, double> kept[] = {{"print_paperMargin_left", 4}, {"print_paperMargin_top", 4},
                                                    {"print_paperMargin_right", 20}, {"print_paperMargin_bottom", 22}};
    for (const auto &[key, value] : kept)
        EXPECT_EQ(defaults.doubleForKey(QLatin1String(key)), value) << key;
    // Back on the twin, the borderless paper chosen last for the printer comes back.
    setup.selectPaper(0, 1);
    setup.selectPrinter(PageSetup::anyPrinterTitle());
    setup.selectPrinter(QStringLiteral("Photo"));
    EXPECT_EQ(setup.currentPaper().identifier, QStringLiteral("A4.FB"));
    PageSetup again(std::make_shared<PhotoPrinter>(), &defaults);
    EXPECT_EQ(again.margins(), QMarginsF(12, 12, 20, 22));

    // A paper the print dialog chose is taken over, added when the list lacks it.
    setup.takePaper(QStringLiteral("Letter"), QSizeF(612, 792), true);
    EXPECT_TRUE(setup.landscape());
    EXPECT_EQ(setup.currentPaper().name, QStringLiteral("Letter"));
    EXPECT_EQ(setup.paperSize(), QSizeF(792, 612));
    setup.takePaper(QStringLiteral("A6"), QSizeF(297.6, 419.5), false);
    EXPECT_EQ(setup.paperIndex(), 1);
}

} // namespace pagesetup_test
