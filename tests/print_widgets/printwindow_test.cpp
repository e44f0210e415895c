#include "print/widgets/printwindow.h"

#include "shell/userdefaults.h"
#include "testenv.h"
#include "widgetrenders.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class OnePrinter : public PrinterProvider
{
public:
    QStringList printers() const override { return {QStringLiteral("Office")}; }
    QString defaultPrinter() const override { return QStringLiteral("Office"); }
    QList<PaperEntry> papers(const QString &) const override
    {
        return {{QStringLiteral("A4"), QStringLiteral("A4"), {595, 842}, {20, 20, 20, 20}},
                {QStringLiteral("A5"), QStringLiteral("A5"), {420, 595}, {10, 10, 10, 10}}};
    }
    QString defaultPaperIdentifier() const override { return QStringLiteral("A4"); }
};

} // namespace

TEST(PrintWindow, PreviewFollowsTemplatePaperAndMargins)
{
    SKIP_WITHOUT_FILE(kDejaVuBold, "fonts-dejavu-core");
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    const QList<PrintFacePtr> faces{PrintFace::fromFile(QString::fromLatin1(kDejaVu)),
                                    PrintFace::fromFile(QString::fromLatin1(kDejaVuBold))};
    PrintWindow window(faces, std::make_shared<OnePrinter>(), defaults);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.printerBox()->currentText(), QStringLiteral("Office"));
    EXPECT_EQ(window.paperBox()->currentText(), QStringLiteral("A4"));
    const int specimenPages = window.preview()->pageCount();
    EXPECT_GE(specimenPages, 2);
    EXPECT_EQ(window.preview()->pageRect(0).size(), QSizeF(595, 842) * window.preview()->zoom());

    // Previewing one face only.
    window.fontBox()->setCurrentIndex(2);
    EXPECT_LT(window.preview()->pageCount(), specimenPages);

    // A smaller paper and a margin below the paper's border (shown as the border).
    window.paperBox()->setCurrentIndex(1);
    EXPECT_EQ(window.preview()->pageRect(0).size(), QSizeF(420, 595) * window.preview()->zoom());
    QDoubleSpinBox *left = window.marginBox(0);
    left->setFocus();
    left->selectAll();
    QTest::keyClicks(left, QStringLiteral("0"));
    QTest::keyClick(left, Qt::Key_Tab);
    EXPECT_NEAR(PageSetup::displayToPoints(left->value()), 10, 0.2);

    // The font book and its PDF.
    window.templateBox()->setCurrentText(PrintController::fontbookTitle());
    EXPECT_TRUE(PrintConfig::isFontbook(window.controller().configuration()));
    EXPECT_GE(window.preview()->pageCount(), 1);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(window.saveAsPdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));

    window.templateBox()->setCurrentIndex(0);
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = render(window, ratio);
        EXPECT_EQ(image.size(), window.size() * ratio);
        if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
            image.save(QStringLiteral("/tmp/h21_printwindow_%1.png").arg(ratio));
        // The preview's first page is white paper with dark type on it.
        const QRectF page = window.preview()->pageRect(0);
        const QPoint inPage = window.preview()->mapTo(&window, page.center().toPoint());
        EXPECT_EQ(QColor(image.pixel((inPage * ratio).x(), int(window.preview()->mapTo(&window, QPoint(0, int(page.top()) + 3)).y() * ratio))), QColor(Qt::white));
    }
}
