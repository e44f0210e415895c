/*
 * Checks what arrives in the finished output: the text of an information block, the fonts inside
 * the PDF, and the paper size and job title. Each test paginates a small configuration, writes it
 * with writePdf() and reads the file back through poppler's command line tools. Expected values
 * come from the library container or from the table of papers, so the output is compared with its
 * source. The font test also checks state that outlives a single document, namely the
 * registrations in the font database.
 */
#include "library/font.h"
#include "library/fontcontainer.h"
#include "print/printlayout.h"

#include "printtestutil.h"
#include "testenv.h"
#include "../library/modeltestutil.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace printoutput_test {

using namespace PrintConfig;
using namespace PrintLayout;

namespace {

// One information block listing every title the editor offers.
Configuration everyInformation()
{
    Component info = defaultComponent(Information);
    QStringList titles;
    // The titles come from the same table that supplies the values, so a title added there is
    // printed here without changing this helper.
    for (const auto &[title, getter] : informationTitles())
        titles.append(title);
    info.insert(QStringLiteral("infos"), titles);
    info.insert(QStringLiteral("textSize"), qint64(9));
    return normalized({QVariant(Row{info})});
}

QString pdfText(const Pagination &pagination, const QString &path)
{
    // A failed write is recorded but does not stop the helper, because the fatal assertions work
    // only in functions that return void.
    EXPECT_TRUE(writePdf(pagination, path));
    // Without layout every line of text comes out whole.
    return outputOf(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

// The "Page size" pdfinfo reports, in points.
QSizeF pdfPageSize(const QString &info)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    // Without a match the size is the invalid -1 by -1, which fails the comparisons with real
    // paper sizes.
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

} // namespace

TEST(PrintOutput, InformationOfALibraryFacePrintsEveryRecord)
{
    SKIP_WITHOUT_PROGRAM("pdftotext", "poppler-utils");
    if (rerunInGuiApplication())
        return;
    // The library has to exist before a file can be imported into it.
    createdSharedLibrary();
    const FontContainerPtr container =
        importFile(QString::fromStdString(TestPaths::fixture("TypariumInfo-Regular.ttf")));
    ASSERT_TRUE(container);
    const PrintFacePtr face = PrintFace::fromFont(container->fonts().first());
    ASSERT_TRUE(face);
    QTemporaryDir dir;
    const QString text = pdfText(paginate(everyInformation(), {face}, PageGeometry{}),
                                 dir.filePath(QStringLiteral("info.pdf")));
    const std::pair<const char *, QString> printed[] = {
        {"License", QStringLiteral("Typarium Info Licence")},
        {"License Info URL", QStringLiteral("https://licence.typarium.test/")},
        {"Designer URL", QStringLiteral("https://designer.typarium.test/")},
        {"Vendor URL", QStringLiteral("https://vendor.typarium.test/")},
        {"Embedding Rights", container->embeddingRights()},
        {"Activated", container->activationCountAsString()},
        {"Last Activated", container->lastActivatedAsString()},
        {"Name", container->fonts().first()->fullName()}};
    for (const auto &[title, value] : printed) {
        // Every text contains the empty string, so an empty value would make the search below pass
        // without proving anything.
        EXPECT_FALSE(value.isEmpty()) << title;
        // The value may follow its title on the same line or on the next one, so a space and a
        // line break are both accepted.
        EXPECT_TRUE(text.contains(QLatin1String(title) + QLatin1Char('\n')) || text.contains(QLatin1String(title) + QLatin1Char(' ')))
            << title << "\n" << qPrintable(text);
        EXPECT_TRUE(text.contains(value)) << title << ": " << qPrintable(value);
    }
}

TEST(PrintOutput, FacesAreRegisteredWithTheFontDatabaseOnlyWhileADocumentIsWritten)
{
    SKIP_WITHOUT_PROGRAM("pdffonts", "poppler-utils");
    if (rerunInGuiApplication())
        return;
    QTemporaryDir dir;
    const QString family = QStringLiteral("Typarium Sans");
    // If the family were already installed, its absence after each run could not be tested, so the
    // test stops here.
    ASSERT_FALSE(QFontDatabase::families().contains(family));
    // Repeating the run shows a registration that is left behind or piles up from one document to
    // the next.
    for (int run = 0; run < 3; ++run) {
        // A fresh face each run, as every print run prepares its faces anew.
        const PrintFacePtr face = PrintFace::fromFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
        ASSERT_TRUE(face);
        Component text = defaultComponent(CustomText);
        text.insert(QStringLiteral("costomtextText"), QStringLiteral("AB ab"));
        const QString pdf = dir.filePath(QStringLiteral("run%1.pdf").arg(run));
        // The pagination is a temporary and is gone after this statement, while the face lives
        // until the end of the round. The checks below therefore show that registration ends with
        // the writing, not with the face.
        ASSERT_TRUE(writePdf(paginate(normalized({QVariant(Row{text})}), {face}, PageGeometry{}), pdf));
        // The face went into the PDF as a font, and the registration is given back.
        EXPECT_TRUE(outputOf(QStringLiteral("pdffonts"), {pdf}).contains(QLatin1String("TypariumSans-Bold")));
        EXPECT_EQ(registeredFontCount(), 0);
        EXPECT_FALSE(QFontDatabase::families().contains(family)) << "run " << run;
    }
}

TEST(PrintOutput, PapersReachThePrinterAsStandardPapersTurned)
{
    SKIP_WITHOUT_PROGRAM("pdfinfo", "poppler-utils");
    struct Case
    {
        const char *name;
        PageGeometry geometry;
        QPageSize::PageSizeId id;
        QPageLayout::Orientation orientation;
        QSizeF pdfSize;
    };
    // A turned standard paper keeps its identity: 841.89 by 595.28 is A4 in landscape, not a
    // custom size. Paper that matches no standard keeps its own name, and being wider than high
    // makes it landscape too.
    const Case cases[] = {
        {"A4 upright", {{595.28, 841.89}, {36, 36, 36, 36}, {}}, QPageSize::A4, QPageLayout::Portrait, {595.28, 841.89}},
        {"A4 turned", {{841.89, 595.28}, {36, 36, 36, 36}, {}}, QPageSize::A4, QPageLayout::Landscape, {841.89, 595.28}},
        {"Letter turned", {{792, 612}, {20, 20, 20, 20}, {}}, QPageSize::Letter, QPageLayout::Landscape, {792, 612}},
        {"custom turned", {{300, 200}, {10, 10, 10, 10}, QStringLiteral("Card")}, QPageSize::Custom,
         QPageLayout::Landscape, {300, 200}}};
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QPageLayout layout = pageLayout(c.geometry);
        EXPECT_EQ(layout.pageSize().id(), c.id) << c.name;
        EXPECT_EQ(layout.orientation(), c.orientation) << c.name;
        if (c.id == QPageSize::Custom) {
            EXPECT_EQ(layout.pageSize().name(), QStringLiteral("Card"));
        }
        // Back from the printer's layout: the same paper and the margins kept.
        const PageGeometry back = geometryForLayout(layout, c.geometry.margins);
        EXPECT_NEAR(back.paperSize.width(), c.geometry.paperSize.width(), 0.5) << c.name;
        EXPECT_NEAR(back.paperSize.height(), c.geometry.paperSize.height(), 0.5) << c.name;
        EXPECT_EQ(back.margins, c.geometry.margins) << c.name;

        Pagination pagination = paginate(rowsOfTypes({{Waterfall}}), {}, c.geometry);
        // No faces are given, so there may be no pages. A blank one is then added so that the PDF
        // has a page whose size can be read.
        if (pagination.pageCount() == 0)
            pagination.pages.push_back(std::make_unique<PrintPage>());
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        // The null pointer means no error text is wanted. The last argument has to appear as the
        // title of the document.
        ASSERT_TRUE(writePdf(pagination, pdf, nullptr, QStringLiteral("Job")));
        const QString info = outputOf(QStringLiteral("pdfinfo"), {pdf});
        const QSizeF size = pdfPageSize(info);
        EXPECT_NEAR(size.width(), c.pdfSize.width(), 1) << c.name << "\n" << qPrintable(info);
        EXPECT_NEAR(size.height(), c.pdfSize.height(), 1) << c.name;
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Job\n")))) << qPrintable(info);
    }
}

} // namespace printoutput_test
