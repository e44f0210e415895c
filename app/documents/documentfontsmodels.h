#pragma once
// The models of the document fonts window: the scanned documents, and the fonts of the one
// selected document with the library faces that carry each name.
#include "documents/documentfontinfo.h"
#include "library/librarytypes.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>

#include <functional>
#include <vector>

struct DocumentRecord
{
    QString path;
    QStringList fonts; // sorted by plain comparison
    DocumentFonts::FontInfos fontInfos;
    // Why the list is not all the document names (it lists more than is read); empty when
    // it is whole.
    QString note;
};

// The faces that carry a PostScript name.
using FaceLookup = std::function<FontList(const QString &psName)>;
// The engine's lookup over the loaded library.
FaceLookup libraryFaceLookup();

class DocumentListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<DocumentRecord> &records() const { return m_records; }
    const DocumentRecord *record(int row) const;
    // Replaces the record of the path, or drops it when the result has no fonts; the row of
    // the new record or -1. Records stay sorted by file name.
    int setResult(const QString &path, const DocumentFonts::FontInfos &fonts,
                  const QString &note = QString());
    void clear();

private:
    QList<DocumentRecord> m_records;
};

class FoundFontsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { PsNameColumn, StatusColumn, FontColumn, ColumnCount };
    enum Role {
        FaceTitlesRole = Qt::UserRole + 1, // "container, format" of every matching face
        ChosenFaceRole,                    // index of the chosen face (settable)
    };

    explicit FoundFontsModel(FaceLookup lookup, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // CheckStateRole on the status column toggles the chosen face's activation.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Shows the record's fonts (none for nullptr); every row's choice starts at the first face.
    void setDocument(const DocumentRecord *record);
    // Looks the faces up again and repaints, after activation or library changes.
    void refresh();

    QString name(int row) const;
    const FontList &faces(int row) const;
    FontPtr chosenFace(int row) const;

private:
    FaceLookup m_lookup;
    QStringList m_names;
    std::vector<FontList> m_faces;
    std::vector<int> m_chosen; // one per row, however many rows there are
};
