#pragma once

#include "fontfile/fontformatfilter.h"

#include <QFileDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QTabWidget;

// The "Import Fonts" panel: files and folders, with the destination, the report box and the
// format filter on a basic and an advanced tab below the file list. Every choice is kept
// in the preferences.
class ImportPanel : public QFileDialog
{
    Q_OBJECT
public:
    struct Result
    {
        QStringList paths;
        int importType = 0;
        FontFormatFilter formatFilter;
        bool showReport = false;
    };

    // `sourceType` is the type of the item selected in the source list.
    explicit ImportPanel(int sourceType, QWidget *parent = nullptr);

    // Runs the panel; nothing when it was closed without importing.
    static std::optional<Result> run(int sourceType, QWidget *parent);
    Result result() const;

    QWidget *accessory() const { return m_accessory; }
    QButtonGroup *destinations() const { return m_destinations; }
    QCheckBox *reportBox() const { return m_report; }
    QTabWidget *formatTabs() const { return m_tabs; }
    QCheckBox *formatBox(const char *key) const;
    bool canImport() const;

    // Files and folders are both taken; a folder is imported, not entered.
    void accept() override;

private:
    void formatBoxToggled();
    void selectionChanged();
    void loadFormatBoxes();
    void validateImportButton();
    bool basicTabVisible() const;

    int m_sourceType;
    QWidget *m_accessory = nullptr;
    QButtonGroup *m_destinations = nullptr;
    QCheckBox *m_report = nullptr;
    QTabWidget *m_tabs = nullptr;
    QList<QCheckBox *> m_formatBoxes;
};
