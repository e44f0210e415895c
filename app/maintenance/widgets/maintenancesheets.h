#pragma once

#include "maintenance/maintenancecontroller.h"

#include <QDialog>

class FontCacheFilesModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The font-cache sheet: the cache files that will go, their total size, and Clean.
class FontCacheSheet : public QDialog
{
    Q_OBJECT
public:
    explicit FontCacheSheet(QWidget *parent = nullptr);

    void setFiles(const QList<CleanController::CacheFile> &files);
    QTableView *table() const { return m_table; }
    QPushButton *okButton() const { return m_ok; }
    QLabel *completeSize() const { return m_completeSize; }

private:
    FontCacheFilesModel *m_model;
    QTableView *m_table;
    QLabel *m_completeSize;
    QLabel *m_authorizationWarning;
    QPushButton *m_ok;
};

// The system-folder sheet: what cleaning the system font folders does, and whether the font
// caches go too.
class SystemFolderSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SystemFolderSheet(QWidget *parent = nullptr);

    bool cleanCaches() const;
    QCheckBox *cleanCacheCheckbox() const { return m_cleanCaches; }
    QPushButton *okButton() const { return m_ok; }

private:
    QCheckBox *m_cleanCaches;
    QPushButton *m_ok;
};

// The Tools menu's commands with their sheets, over CleanController.
namespace MaintenanceSheets {
// Lists the caches (asking for the password), shows them; Clean removes and rebuilds them.
bool removeFontCaches(QWidget *parent);
// The system-folder sheet; Clean moves the fonts out (and removes the caches when chosen).
bool retoreFontsAfterCleanInstall(QWidget *parent);
}
