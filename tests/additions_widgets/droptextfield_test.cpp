/*
 * Covers which paths DragAndDropTextField takes and what a drop on it does. acceptsPaths is asked
 * directly after each setting is switched on, so the expectations build on one another and their
 * order counts. Then real drag events are sent through dropFiles, and a signal spy counts the
 * paths handed on.
 */
#include "additions/widgets/droptextfield.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace droptextfield_test {

namespace {

// Sends a drop of these files on the field as the window system would, after entering it.
bool dropFiles(DragAndDropTextField &field, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPoint middle = field.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &enter);
    // A refused enter ends the drag here, as a window system sends no drop to a widget that didn't
    // accept the enter.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &drop);
    return drop.isAccepted();
}

} // namespace

TEST(DragAndDropTextField, TakesOnlyWhatItIsSetToAndOnlyTheFirstPath)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Plain"));
    // Both directories are empty and differ only in name, so the .app ending is what makes this
    // one a bundle.
    QDir(folder.path()).mkdir(QStringLiteral("Tool.app"));
    const QString text = folder.filePath(QStringLiteral("a.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QString picture = folder.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
    const QString plain = folder.filePath(QStringLiteral("Plain"));
    const QString bundle = folder.filePath(QStringLiteral("Tool.app"));

    DragAndDropTextField field;
    field.setText(QStringLiteral("kept"));
    // The field must be visible from here on, as a hidden one refuses every path tried at the end.
    field.show();
    EXPECT_FALSE(field.acceptsPaths({text})); // nothing allowed yet
    field.setAcceptsFiles(true);
    // Only the first path is judged: a file followed by a folder passes, the reverse doesn't, as
    // folders aren't allowed yet.
    EXPECT_TRUE(field.acceptsPaths({text, plain}));
    EXPECT_FALSE(field.acceptsPaths({plain, text}));
    field.setAcceptsFolders(true);
    EXPECT_TRUE(field.acceptsPaths({plain}));
    EXPECT_FALSE(field.acceptsPaths({bundle}));
    field.setAcceptsBundles(true);
    EXPECT_TRUE(field.acceptsPaths({bundle}));
    // Narrows what was allowed before: the text file and the folder, both taken until now, are
    // refused.
    field.setAcceptsOnlyImages(true);
    EXPECT_FALSE(field.acceptsPaths({text}));
    EXPECT_FALSE(field.acceptsPaths({plain}));
    EXPECT_TRUE(field.acceptsPaths({picture}));

    QSignalSpy dropped(&field, &DragAndDropTextField::fileWasDragged);
    EXPECT_TRUE(dropFiles(field, {picture, text}));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), picture);
    EXPECT_EQ(field.text(), QStringLiteral("kept")); // the owner decides what the path means
    EXPECT_FALSE(dropFiles(field, {text}));
    EXPECT_EQ(dropped.count(), 1);

    // A drop that was let in and whose file has gone since is refused.
    QMimeData data;
    // This file never existed. The drop is sent without an enter event, so the refusal has to come
    // from the drop's own handling.
    data.setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png")))});
    QDropEvent drop(field.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(dropped.count(), 1);

    field.setEnabled(false);
    EXPECT_FALSE(field.acceptsPaths({picture}));
    field.setEnabled(true);
    field.hide();
    EXPECT_FALSE(field.acceptsPaths({picture}));
}

} // namespace droptextfield_test
