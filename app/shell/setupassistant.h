#pragma once

#include "activation/importupdatetarget.h"
#include "library/fontimportreportinfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class FontSet;
class SetupAssistant;
class SpecialSet;

// One page of the setup assistant: its title, its buttons and what Continue does. The
// window shows the page's widget; the logic lives here so that it runs headless.
class SetupAssistantPage : public QObject
{
    Q_OBJECT
public:
    enum Kind { Intro, LicenseAgreement, Manage, Clean, AddFonts, PlugIns, Update, Conclusion };

    explicit SetupAssistantPage(Kind kind, QObject *parent = nullptr);
    Kind kind() const { return m_kind; }

    virtual QString title() const;
    virtual QString continueButtonLabel() const;
    virtual QString goBackButtonLabel() const;
    virtual QString cancelButtonLabel() const;
    // Whether Continue may leave the page forward (it may also start the page's work).
    virtual bool validateInfos();
    virtual bool continueButtonEnabled() const { return nextView != nullptr; }
    virtual bool goBackButtonEnabled() const { return previousView != nullptr; }
    virtual bool cancelButtonEnabled() const { return true; }
    virtual bool cancelButtonVisible() const { return true; }
    virtual void willBeAddedToAssistant() {}
    virtual void willBeRemovedFromAssistant() {}
    // Asked by Cancel; "return" keeps the assistant open.
    virtual QString stopImportingFonts() { return {}; }

    SetupAssistantPage *nextView = nullptr;
    SetupAssistantPage *previousView = nullptr;
    SetupAssistant *assistant = nullptr;

signals:
    // The page's button state changed; the assistant re-reads it.
    void buttonsChanged();

private:
    Kind m_kind;
};

// The host plug-ins: the plug-in manager's list. Continue records the plug-ins package's
// revision, so that the first normal start does not offer the plug-ins again.
class SetupAssistantPlugInsPage : public SetupAssistantPage
{
    Q_OBJECT
public:
    explicit SetupAssistantPlugInsPage(QObject *parent = nullptr);
    bool validateInfos() override;
};

// The licence agreement: shown in the user's language among English, German and French,
// accepted with a check box before Continue.
class SetupAssistantLicensePage : public SetupAssistantPage
{
    Q_OBJECT
public:
    explicit SetupAssistantLicensePage(QObject *parent = nullptr);

    // 0 English, 1 German, 2 French, picked from the preferred languages.
    static int languageForPreferredLanguages(const QStringList &languages);
    // The agreement text of a language; "Not Available" when it is missing or empty.
    static QString agreementText(int language);

    int language() const { return m_language; }
    void setLanguage(int language) { m_language = language; }
    bool agreed() const { return m_agreed; }
    void setAgreed(bool agreed);

    bool validateInfos() override;
    bool continueButtonEnabled() const override { return m_agreed; }

private:
    int m_language = 0;
    bool m_agreed = false;
};

// Where managed fonts go ("fontFolderLocation") and whether fonts are managed.
class SetupAssistantManagePage : public SetupAssistantPage
{
    Q_OBJECT
public:
    explicit SetupAssistantManagePage(QObject *parent = nullptr);

    static QString defaultFolder();
    QString folder() const;
    void setFolder(const QString &folder);
    void resetFolder() { setFolder(defaultFolder()); }
    bool manageFonts() const;
    void setManageFonts(bool manage);

    bool validateInfos() override;
};

// Cleaning the system font folders: with the box on, Continue has the privileged helper move
// the fonts that no installed package provides out of the system's folders into a folder on
// the desktop, which the import page then offers. It runs once: the box is then disabled.
class SetupAssistantCleanPage : public SetupAssistantPage
{
    Q_OBJECT
public:
    explicit SetupAssistantCleanPage(QObject *parent = nullptr);

    bool shouldClean() const { return m_shouldClean; }
    void setShouldClean(bool clean) { m_shouldClean = clean; }
    bool cleanEnabled() const { return m_cleanEnabled; }

    bool validateInfos() override;

signals:
    void cleanEnabledChanged(bool enabled);

private:
    bool m_shouldClean = false;
    bool m_cleanEnabled = true;
};

// The closing page: Finish, or "Clean..." while the font caches are to be cleaned.
class SetupAssistantConclusionPage : public SetupAssistantPage
{
    Q_OBJECT
public:
    explicit SetupAssistantConclusionPage(QObject *parent = nullptr);

    bool cleanCaches() const { return m_cleanCaches; }
    void setCleanCaches(bool clean);
    // What the library holds now that the import is done: "N fonts were imported", then the
    // files the import could not read and those it read without their damaged parts, by name.
    static QString summary(qsizetype fontCount);
    static QString summary(qsizetype fontCount, const FontImportReportInfo &report);
    QString summary() const;

    QString continueButtonLabel() const override;
    bool continueButtonEnabled() const override { return true; }
    bool cancelButtonVisible() const override { return false; }
    bool validateInfos() override;

signals:
    // The cache cleaning takes over; it ends the assistant itself when it succeeds.
    void cleanCachesRequested();

private:
    bool m_cleanCaches = false;
};

// The import page: the folders to import (the system font folders always first), one
// import pass on a worker thread that turns each user folder into a set, progress per
// folder and per file.
class SetupAssistantImportPage : public SetupAssistantPage, public ImportUpdateTarget
{
    Q_OBJECT
public:
    enum RowState { NotReached, Importing, Imported };

    // The system font folders default to the library engine's.
    explicit SetupAssistantImportPage(QObject *parent = nullptr,
                                      QStringList systemFolders = QStringList());
    ~SetupAssistantImportPage() override;

    static QString adobeFontsFolder();

    const QStringList &paths() const { return m_paths; }
    bool isSystemRow(int row) const { return row >= 0 && row < m_sysfontDirs.size(); }
    RowState rowState(int row) const;
    bool rowsSelectable() const { return !m_inProgress && !m_done; }
    bool canRemoveRow(int row) const;
    bool inProgress() const { return m_inProgress; }
    bool isDone() const { return m_done; }
    bool importingThreadIsRunning() const { return m_importingThreadIsRunning; }
    int progressMaximum() const { return m_progressMaximum; }
    int progressValue() const { return m_progressValue; }
    QString progressText() const { return m_progressText; }
    QString loadingFontName() const { return m_loadingFontName; }
    // What the import met: the files it could not read or read only in part.
    const FontImportReportInfo &report() const { return m_report; }

    // Appends folders and tidies the list; answers false when it warned about volumes.
    bool addFolders(const QStringList &folders);
    void removeFolder(int row);
    // A drop is taken before the import when one item is a folder.
    bool acceptsDrop(const QStringList &paths) const;
    // Removes system-folder descendants and folders on refused volumes, sorts, and puts the
    // system folders first. Warns and answers false when a volume was refused.
    bool updateFilesToImport();

    QString title() const override;
    QString continueButtonLabel() const override;
    bool continueButtonEnabled() const override { return !m_inProgress; }
    bool goBackButtonEnabled() const override { return false; }
    bool validateInfos() override;
    void willBeAddedToAssistant() override;
    QString stopImportingFonts() override;
    // For a quit that asks nothing: whether the import still runs, and stopping it.
    bool isImporting() const { return m_importingThreadIsRunning || m_inProgress; }
    void requestStop() { m_loadingThreadShouldStop = true; }

    // --- ImportUpdateTarget ---
    bool isSetupAssistantPage() const override { return true; }
    void startImportingCountedFonts(int count) override;
    void setLoadingFontNamed(const QString &fileName) override;

    // Waits for the worker (tests, destruction).
    void waitForWorker();

signals:
    void rowsChanged();
    void progressChanged();
    // The import was stopped; the library is gone and the application quits.
    void importStopped();

private:
    FontImportReportInfo m_report;
    struct Job
    {
        QStringList paths;
        std::shared_ptr<FontSet> fontSet;
    };
    void analyzeFolders();
    void importFontsInThread();
    QList<Job> analyze(int *total);
    void finishImport();

    QStringList m_paths;
    QStringList m_sysfontDirs; // standardized, without the final "/"
    int m_numberOfFoldersProcessed = -1;
    bool m_inProgress = false;
    bool m_done = false;
    std::atomic_bool m_importingThreadIsRunning{false};
    std::atomic_bool m_loadingThreadShouldStop{false};
    std::atomic_bool m_workerActive{false};
    int m_progressMaximum = 0;
    int m_progressValue = 0;
    QString m_progressText;
    QString m_loadingFontName;
    std::shared_ptr<SpecialSet> m_userSets;
    std::thread m_worker;
};

// The import page's folders for its table: the path, gray for the system folders, and the
// row's import state (`StateRole`) for its folder icon.
class SetupAssistantFolderModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum { StateRole = Qt::UserRole + 1, SystemRole };
    explicit SetupAssistantFolderModel(SetupAssistantImportPage *page, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    SetupAssistantImportPage *m_page;
};

// The chain of pages shown on the first start, before the normal start-up.
class SetupAssistant : public QObject
{
    Q_OBJECT
public:
    explicit SetupAssistant(QObject *parent = nullptr);
    ~SetupAssistant() override;

    // The standard chain: introduction, licence, organisation, cleaning, import, plug-ins,
    // updates, conclusion.
    // The import page's system folders default to the engine's.
    void buildStandardPages(const QStringList &systemFolders = QStringList());
    // Links the pages in order; the first becomes the initial page.
    void setPages(const QList<SetupAssistantPage *> &pages);
    const QList<SetupAssistantPage *> &pages() const { return m_pages; }
    template <typename T> T *page() const
    {
        for (SetupAssistantPage *p : m_pages)
            if (auto *found = qobject_cast<T *>(p))
                return found;
        return nullptr;
    }

    SetupAssistantPage *initialSubView() const { return m_pages.value(0); }
    SetupAssistantPage *currentSubView() const { return m_current; }

    void startAssistant();
    void continueButtonClicked();
    void goBackButtonClicked();
    void cancelButtonClicked();
    void goToNextSubView();
    void goToPreviousSubView();
    void switchToSubView(SetupAssistantPage *page);
    void validateButtons() { emit buttonsChanged(); }

    bool canQuitAssistant() const { return m_canQuit; }
    void setCanQuitAssistant(bool canQuit) { m_canQuit = canQuit; }
    // The application's quit, which asks before the half-made library is thrown away. Without
    // one (headless), Cancel throws it away at once.
    std::function<void()> terminate;

    // Ends the assistant; the normal start-up follows.
    void finish();
    // Throws away the half-made library and asks to quit.
    void discardLibraryAndQuit();
    // A quit from outside (a signal, the session's end): stops the import without asking,
    // then throws the half-made library away.
    void quitNow();

signals:
    void subViewSwitched(SetupAssistantPage *page);
    void buttonsChanged();
    void finished();
    void quitRequested();

private:
    QList<SetupAssistantPage *> m_pages;
    SetupAssistantPage *m_current = nullptr;
    bool m_canQuit = true;
};
