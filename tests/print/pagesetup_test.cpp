#include "print/pagesetup.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(setup.paperMargins(), QMarginsF(30, 18, 10, 12));
    EXPECT_EQ(setup.margins(), QMarginsF(30, 40, 10, 20));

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
