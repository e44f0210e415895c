#pragma once
// The licence information of some server fonts as one sheet edits it: for each field in use
// the value all the fonts share (none when they differ), the user's changes, and the save
// that sends only the changed fields to the server and, once it agreed, into the fonts and
// the server's cache database.

#include "server/admin/vllicenseinfo.h"
#include "server/admin/vladmintransport.h"
#include "library/librarytypes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class VLServerController;

class VLLicenseInfoSheet
{
public:
    struct Field
    {
        int index = 0;
        const char *key = "";      // of the request and the container record
        bool shown = false;        // the field is in use on the server
        QString title;             // custom fields: their name
        std::optional<QString> current; // shared by every font; none when they differ
        bool checked = false;
        QString text;
        bool checkable = true;     // the count can't be left out on older servers
    };

    // The text a field shows while the fonts differ in it.
    static QString differentValuesText();

    VLLicenseInfoSheet(std::shared_ptr<VLAdminTransport> transport, VLServerController *server, bool advancedServer);

    // Reads the option set first on servers that have one (its answer becomes the session's),
    // then fills the fields from fields() and the fonts; false, after the alert, when the
    // server did not answer or no font is given.
    bool prepare(const FontContainerList &fonts, const std::function<VLLicenseInfoFields()> &fields);

    const std::vector<Field> &fields() const { return m_fields; }
    const Field *field(int index) const;
    // The check box: on enables the text (emptying "Different values"), off puts that back
    // for a field without a shared value.
    void setChecked(int index, bool on);
    void setText(int index, const QString &text);
    bool fieldNeedsSave(const Field &field) const;
    // A count, when given, of at least 1, and at least one changed field.
    bool canContinue() const;

    // Request 901 for the fonts; true when the server took it and the fonts and the cache
    // carry the new values. The fonts are let go in every case.
    bool save();
    const FontContainerList &fonts() const { return m_fonts; }

private:
    Field *mutableField(int index);

    std::shared_ptr<VLAdminTransport> m_transport;
    VLServerController *m_server = nullptr;
    bool m_advanced = false;
    FontContainerList m_fonts;
    std::vector<Field> m_fields;
};
