#include "server/admin/vllicenseinfosheet.h"

#include "additions/localization.h"
#include "library/fontcontainer.h"
#include "library/sqlbatch.h"
#include "server/connection/vlservercontroller.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlparser.h"

namespace {

struct FieldSpec
{
    int index;
    const char *key;
    std::function<QString(const FontContainer &)> value;
};

const std::vector<FieldSpec> &fieldSpecs()
{
    static const std::vector<FieldSpec> specs = [] {
        std::vector<FieldSpec> out = {
            {VLLicenseInfo::kCount, "numOfLicenses", [](const FontContainer &f) { return f.licenseCountString(); }},
            {VLLicenseInfo::kName, "licenseName", [](const FontContainer &f) { return f.licenseName(); }},
            {VLLicenseInfo::kLocation, "licenseFileUrl", [](const FontContainer &f) { return f.licenseLocation(); }},
            {VLLicenseInfo::kComment, "licenseComment", [](const FontContainer &f) { return f.licenseComment(); }},
        };
        static const char *const custom[] = {"licenseCustom1", "licenseCustom2", "licenseCustom3", "licenseCustom4",
                                             "licenseCustom5"};
        for (int i = 1; i <= 5; ++i)
            out.push_back({i, custom[i - 1], [i](const FontContainer &f) { return f.licenseCustomN(i); }});
        return out;
    }();
    return specs;
}

} // namespace

QString VLLicenseInfoSheet::differentValuesText()
{
    return localizedString("Different values");
}

VLLicenseInfoSheet::VLLicenseInfoSheet(std::shared_ptr<VLAdminTransport> transport, VLServerController *server, bool advancedServer)
    : m_transport(std::move(transport)), m_server(server), m_advanced(advancedServer)
{
}

bool VLLicenseInfoSheet::prepare(const FontContainerList &fonts, const std::function<VLLicenseInfoFields()> &fields)
{
    m_fonts.clear();
    m_fields.clear();
    for (const FontContainerPtr &font : fonts)
        if (font && font->isOnServer())
            m_fonts.append(font);
    if (m_fonts.isEmpty())
        return false;
    // The names and switches of the fields as the server has them now.
    if (m_advanced && !m_transport->sendOrAlert(1202)) {
        m_fonts.clear();
        return false;
    }
    const VLLicenseInfoFields known = fields ? fields() : VLLicenseInfoFields();
    for (const FieldSpec &spec : fieldSpecs()) {
        Field field;
        field.index = spec.index;
        field.key = spec.key;
        field.shown = known.isEnabled(spec.index);
        if (spec.index < VLLicenseInfo::kCount)
            field.title = known.name(spec.index);
        // One value only when every font agrees.
        for (const FontContainerPtr &font : m_fonts) {
            const QString value = spec.value(*font);
            if (!field.current) {
                field.current = value;
            } else if (*field.current != value) {
                field.current.reset();
                break;
            }
        }
        field.checked = field.current.has_value();
        field.text = field.current ? *field.current : differentValuesText();
        m_fields.push_back(field);
    }
    if (!m_advanced) {
        // Older servers always take the count.
        Field *count = mutableField(VLLicenseInfo::kCount);
        count->checkable = false;
        if (!count->checked) {
            count->checked = true;
            count->text.clear();
        }
    }
    return true;
}

const VLLicenseInfoSheet::Field *VLLicenseInfoSheet::field(int index) const
{
    for (const Field &field : m_fields)
        if (field.index == index)
            return &field;
    return nullptr;
}

VLLicenseInfoSheet::Field *VLLicenseInfoSheet::mutableField(int index)
{
    return const_cast<Field *>(field(index));
}

void VLLicenseInfoSheet::setChecked(int index, bool on)
{
    Field *field = mutableField(index);
    if (!field || (!field->checkable && !on))
        return;
    field->checked = on;
    if (on && !field->current && field->text == differentValuesText())
        field->text.clear();
    else if (!on && !field->current)
        field->text = differentValuesText();
}

void VLLicenseInfoSheet::setText(int index, const QString &text)
{
    if (Field *field = mutableField(index); field && field->checked)
        field->text = text;
}

bool VLLicenseInfoSheet::fieldNeedsSave(const Field &field) const
{
    return field.shown && field.checked && (!field.current || field.text != *field.current);
}

bool VLLicenseInfoSheet::canContinue() const
{
    const Field *count = field(VLLicenseInfo::kCount);
    if (count && count->checked && count->text.trimmed().toLongLong() < 1)
        return false;
    for (const Field &field : m_fields)
        if (fieldNeedsSave(field))
            return true;
    return false;
}

bool VLLicenseInfoSheet::save()
{
    const FontContainerList fonts = m_fonts;
    m_fonts.clear();
    if (fonts.isEmpty() || !canContinue())
        return false;
    auto changes = std::make_shared<VLContainer>();
    bool any = false;
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(901, [&](VLData &data) {
        for (const Field &field : m_fields) {
            if (!fieldNeedsSave(field))
                continue;
            std::string value = field.text.toStdString();
            if (field.index == VLLicenseInfo::kCount)
                value = std::to_string(field.text.trimmed().toLongLong());
            // An emptied field asks the server to drop the value.
            data.setStringForKey(value.empty() ? VLLicenseInfo::kDeletionMarker : value, field.key);
            changes->setStringForKey(value, field.key);
            any = true;
        }
        for (const FontContainerPtr &font : fonts)
            data.addNewContainer()->setStringForKey(std::to_string(font->containerID()), "containerId");
    });
    if (!reply || !any)
        return false;
    const VLWrapper wrapper = VLWrapper::wrapperWithContainer(changes);
    SqlBatch batch;
    for (const FontContainerPtr &font : fonts) {
        QString statements;
        font->_updateLicenseInfo(&wrapper, true, &statements);
        if (!statements.isEmpty())
            batch.add(statements);
    }
    if (!batch.isEmpty() && m_server)
        m_server->executeSqlQueryByAddingTransaction(batch);
    return true;
}
