#pragma once

#include "store/storeconnection.h"
#include "store/storeitems.h"

#include <QImage>
#include <QList>
#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

class StoreFontInfoController;
class StoreResultModel;

// One store font information window's content: the weights it was opened for, the current
// one, its summary rows, licence text and character-map index, each loaded from the store.
// The window shows it; one text request and one picture request run at a time.
class StoreFontInfoWindowController : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString title;
        QString content;
    };

    StoreFontInfoWindowController(StoreFontInfoController *owner, const QRect &frame);
    ~StoreFontInfoWindowController() override;

    StoreFontInfoController *owner() const { return m_owner; }
    // The frame to open at; a null rectangle leaves the window where it would open.
    QRect initialFrame() const { return m_frame; }

    // The weights (their reply dictionaries), shown from the first on the tab "summary",
    // "license" or "characters". An empty list does nothing.
    void showInfosForWeights(const QList<QVariantMap> &weights, const QString &tab);
    const QList<QVariantMap> &weights() const { return m_weights; }
    int currentPosition() const { return m_position; }
    const QVariantMap *currentWeight() const;
    bool chooserEnabled() const { return m_weights.size() > 1; }
    bool canGoNext() const { return m_position + 1 < m_weights.size(); }
    bool canGoPrevious() const { return m_position > 0; }
    void nextWeight();
    void previousWeight();
    void selectWeight(int position);

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    // The character maps' side panel is open exactly on the "characters" tab.
    bool characterMapsOpen() const { return m_tab == QLatin1String("characters"); }

    const QList<Row> &summaryRows() const { return m_rows; }
    QString licenseText() const { return m_license; }
    const StoreInfoCharacterMapItem &characterMapRoot() const { return m_root; }
    // Shows the picture of a page or the glyph map (types 3 and 4 with an address).
    void selectCharacterMap(const StoreInfoCharacterMapItem *item);
    const StoreInfoCharacterMapItem *selectedCharacterMap() const { return m_selectedMap; }
    QImage characterMapImage() const { return m_image; }
    // Pictures that cannot be read show this.
    static QImage errorImage();

    // The window's title once the weight's information is in; empty before.
    QString title() const { return m_title; }
    bool busy() const { return m_busy; }

    // The replies of the current weight's requests, in the order they follow each other.
    void descriptionDidLoad(const StoreConnection::Result &result);
    void licenseDidLoad(const StoreConnection::Result &result);
    void charMapIndexDidLoad(const StoreConnection::Result &result);

    // Cancels the requests and lets the manager forget the window.
    void closed();

    // The reply of the character-map index, as a tree (names from the built-in table).
    static void buildCharacterMaps(StoreInfoCharacterMapItem &root, const QVariantMap &charmaps);
    // The licence's "content": UTF-16 (a byte-order mark decides, else big-endian), or text.
    static QString licenceText(const QVariant &content);

signals:
    void weightChanged();
    void tabChanged();
    void summaryChanged();
    void licenseChanged();
    void characterMapsChanged();
    void imageChanged();
    void busyChanged(bool busy);
    // The weight's information is complete: title the window and bring it forward.
    void raiseWanted();

private:
    void showInfoForCurrentWeight();
    void cancelLoaders();
    void setBusy(bool busy);
    void finishWeight();
    void loadCharacterMapIndex();
    StoreConnection *startText(const StoreRequest::Form &form,
                               void (StoreFontInfoWindowController::*handler)(const StoreConnection::Result &));

    StoreFontInfoController *m_owner;
    QRect m_frame;
    QList<QVariantMap> m_weights;
    int m_position = 0;
    bool m_hasCurrent = false;
    QString m_tab = QStringLiteral("summary");
    QList<Row> m_rows;
    QString m_license;
    StoreInfoCharacterMapItem m_root;
    const StoreInfoCharacterMapItem *m_selectedMap = nullptr;
    QImage m_image;
    QString m_title;
    bool m_busy = false;
    QPointer<StoreConnection> m_loader;
    QPointer<StoreConnection> m_imageLoader;
};

// The open information windows and where the next one opens: the last window's frame
// (kept in "storeInfoWindowFrame"), 20 points right and down while another is open.
class StoreFontInfoController : public QObject
{
    Q_OBJECT
public:
    static StoreFontInfoController &sharedController();
    static void resetShared();

    // A single weight whose window is open brings that window forward; otherwise a new
    // window opens (`windowOpened`).
    void showInfosForWeights(const QList<QVariantMap> &weights, const QString &tab = QStringLiteral("summary"));
    const QList<StoreFontInfoWindowController *> &controllers() const { return m_controllers; }
    QRect lastUsedFrame() const { return m_frame; }
    void setLastUsedFrame(const QRect &frame);
    void controllerDidClose(StoreFontInfoWindowController *controller);

    // The fonts the rows of a store list stand for, as the information windows take them.
    static QList<QVariantMap> weightsForRows(const StoreResultModel &model, const QModelIndexList &rows);

    static QString rectText(const QRect &rect);
    static QRect rectFromText(const QString &text);

signals:
    void windowOpened(StoreFontInfoWindowController *controller);
    void windowWanted(StoreFontInfoWindowController *controller);

private:
    StoreFontInfoController();
    QRect m_frame;
    QList<StoreFontInfoWindowController *> m_controllers;
};
