#include "server/shared/vlmapobject.h"

#include "additions/localization.h"
#include "additions/systeminfo.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <pwd.h>
#include <unistd.h>

namespace {
xmlNode *appendElement(xmlNode *parent, const char *name)
{
    return xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
}

void appendText(xmlNode *parent, const std::string &name, const std::string &text)
{
    // xmlNewTextChild escapes markup characters.
    xmlNewTextChild(parent, nullptr, BAD_CAST name.c_str(), BAD_CAST text.c_str());
}
} // namespace

// --- values ---

bool VLMapObject::containsValueForKey(const std::string &key) const
{
    Lock lock(valuesMutex);
    return m_values.count(key) != 0;
}

std::string VLMapObject::stringForKey(const std::string &key) const
{
    Lock lock(valuesMutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

int32_t VLMapObject::intForKey(const std::string &key) const
{
    Lock lock(valuesMutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? 0 : StrToInt(it->second);
}

int64_t VLMapObject::int64ForKey(const std::string &key) const
{
    Lock lock(valuesMutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? 0 : StrToInt64(it->second);
}

bool VLMapObject::boolForKey(const std::string &key) const
{
    Lock lock(valuesMutex);
    const auto it = m_values.find(key);
    return it != m_values.end() && StrToBool(it->second);
}

std::string VLMapObject::sqlValueForKey(const std::string &key) const
{
    return sqlValueForString(stringForKey(key));
}

void VLMapObject::setStringForKey(const std::string &value, const std::string &key)
{
    Lock lock(valuesMutex);
    m_values[key] = value;
}

bool VLMapObject::setStringIfNotEmptyForKey(const std::string &value, const std::string &key)
{
    if (value.empty())
        return false;
    Lock lock(valuesMutex);
    auto [it, inserted] = m_values.try_emplace(key, value);
    if (inserted)
        return true;
    if (it->second == value)
        return false;
    it->second = value;
    return true;
}

void VLMapObject::setBoolForKey(bool flag, const std::string &key)
{
    setStringForKey(flag ? "1" : "0", key);
}

void VLMapObject::setIntForKey(int number, const std::string &key)
{
    setStringForKey(IntToStr(number), key);
}

void VLMapObject::setXmlForKey(const std::string &xml, const std::string &key)
{
    Lock lock(xmlValuesMutex);
    m_xmlValues[key] = xml;
}

void VLMapObject::copyContentMapToStringMap(StringMap &target) const
{
    Lock lock(valuesMutex);
    for (const auto &[key, value] : m_values)
        target.emplace(key, value); // the target's own value wins
}

StringMap VLMapObject::values() const
{
    Lock lock(valuesMutex);
    return m_values;
}

StringMap VLMapObject::xmlValues() const
{
    Lock lock(xmlValuesMutex);
    return m_xmlValues;
}

// --- writers ---

xmlNode *VLMapObject::writeElement(xmlNode *parent, const char *name, bool keepEmptyComment,
                                   bool skipCreatedByName) const
{
    xmlNode *element = appendElement(parent, name);
    if (!element)
        return nullptr;
    Lock lock(valuesMutex);
    for (const auto &[key, value] : m_values) {
        if (skipCreatedByName && key == "createdByName")
            continue;
        if (value.empty() && !(keepEmptyComment && key == "comment"))
            continue;
        appendText(element, key, value);
    }
    return element;
}

void VLMapObject::XMLRepresentation(xmlNode *parent) const
{
    writeElement(parent, "mapObject", false, false);
}

void VLFile::XMLRepresentation(xmlNode *parent) const
{
    writeElement(parent, "file", false, false);
}

void VLFontInfo::XMLRepresentation(xmlNode *parent) const
{
    writeElement(parent, "fontInfo", false, false);
}

void VLAppInformation::XMLRepresentation(xmlNode *parent) const
{
    writeElement(parent, "information", false, false);
}

void VLStatus::XMLRepresentation(xmlNode *parent) const
{
    xmlNode *element = appendElement(parent, "status");
    Lock lock(valuesMutex);
    for (const auto &[key, value] : m_values)
        appendText(element, key, value);
}

// --- client information ---

VLAppInformation::VLAppInformation(int loadType)
{
    if (unsigned(loadType) >= 3)
        return;
    Utility::ResolveLocal();
    const std::string language = [] {
        const QString text = localizedString("short_language", "LocalizableSpecial");
        return text == QLatin1String("short_language") ? std::string() : text.toStdString();
    }();
    const std::string userName = [] {
        if (const passwd *entry = getpwuid(getuid()))
            return std::string(entry->pw_name ? entry->pw_name : "");
        return std::string();
    }();
    setStringForKey("2.0", "protocolVersion");
    setStringForKey(Utility::GetLocalAddress(), "IPv4");
    setStringForKey(Utility::GetLocalHostname(), "computerName");
    setStringForKey(Utility::GetLocalAddress6(), "IPv6");
    setStringForKey("Linux", "OSType");
    setStringForKey(systemVersion().toStdString(), "OSVersion");
    setStringForKey(appShortVersion().toStdString(), "version");
    setStringForKey(appBundleVersion().toStdString(), "build");
    setStringForKey(language, "clientLanguage");
    setStringForKey(userName, "OSUsername");
    setIntForKey(loadType == 0 ? 1 : loadType == 1 ? 2 : 0, "clientType");
    if (loadType == 0)
        setStringForKey(machineSerialNumber().toStdString(), "computerSerial");
}

// --- library records ---

template<class T, class List>
static std::shared_ptr<T> appendNew(List &list)
{
    auto record = std::make_shared<T>();
    list.push_back(record);
    return record;
}

VLMapObjectPtr VLContainer::addNewFile() { return appendNew<VLFile>(m_files); }
VLMapObjectPtr VLContainer::addNewFontInfo() { return appendNew<VLFontInfo>(m_fontInfos); }
VLMapObjectPtr VLContainer::addNewMachine() { return appendNew<VLMachine>(m_machines); }

void VLContainer::writeXML(xmlNode *parent, bool licenceForm, bool withFontInfos) const
{
    if (licenceForm) {
        xmlNode *element = appendElement(parent, "container");
        for (const char *key :
             {"containerId", "numOfLicenses", "numOfUsedLicenses", "status", "downloadDate"})
            appendText(element, key, stringForKey(key));
        return;
    }
    xmlNode *element = writeElement(parent, "container", false, true);
    if (!m_files.empty()) {
        xmlNode *list = appendElement(element, "files");
        for (const auto &file : m_files)
            file->XMLRepresentation(list);
    }
    if (withFontInfos && !m_fontInfos.empty()) {
        xmlNode *list = appendElement(element, "fontInfos");
        for (const auto &info : m_fontInfos)
            info->XMLRepresentation(list);
    }
    if (!m_machines.empty()) {
        xmlNode *list = appendElement(element, "machines");
        for (const auto &machine : m_machines)
            machine->writeXML(list);
    }
}

VLMapObjectPtr VLMachine::addNewContainer() { return appendNew<VLContainer>(m_containers); }

void VLMachine::writeXML(xmlNode *parent) const
{
    xmlNode *element = writeElement(parent, "machine", false, true);
    if (!m_containers.empty()) {
        xmlNode *list = appendElement(element, "containers");
        for (const auto &container : m_containers)
            container->writeXML(list, true, false);
    }
}

VLMapObjectPtr VLSource::addNewSource() { return appendNew<VLSource>(m_sources); }
VLMapObjectPtr VLSource::addNewContainer() { return appendNew<VLContainer>(m_containers); }

void VLSource::writeXML(xmlNode *parent) const
{
    xmlNode *element = writeElement(parent, "source", true, true);
    if (!m_sources.empty()) {
        xmlNode *list = appendElement(element, "sources");
        for (const auto &source : m_sources)
            source->writeXML(list);
    }
}

VLMapObjectPtr VLSmartSource::addNewMapObject() { return appendNew<VLSmartSource>(m_rules); }

void VLSmartSource::writeXML(xmlNode *parent) const
{
    xmlNode *element = writeElement(parent, "smartSource", true, true);
    if (!m_rules.empty()) {
        xmlNode *list = appendElement(element, "smartSourceRules");
        for (const auto &rule : m_rules)
            rule->VLMapObject::XMLRepresentation(list);
    }
}

// --- account records ---

template<class T>
static void copyValues(T &target, const std::shared_ptr<T> &source)
{
    if (!source)
        return;
    for (const auto &[key, value] : source->values())
        target.setStringForKey(value, key);
}

VLUser::VLUser(const std::shared_ptr<VLUser> &source) { copyValues(*this, source); }

VLMapObjectPtr VLUser::addNewGroup() { return appendNew<VLGroup>(m_groups); }

void VLUser::writeXML(xmlNode *parent) const
{
    xmlNode *element = writeElement(parent, "user", false, true);
    if (!m_groups.empty()) {
        xmlNode *list = appendElement(element, "groups");
        for (const auto &group : m_groups)
            group->writeXML(list);
    }
}

VLGroup::VLGroup(const std::shared_ptr<VLGroup> &source)
{
    copyValues(*this, source);
    if (source)
        m_users = source->m_users;
}

template<class T, class List>
static VLMapObjectPtr appendChildOfGroup(const VLGroup &group, List &list)
{
    auto record = appendNew<T>(list);
    record->setStringForKey(group.stringForKey("groupId"), "parentGroupId");
    return record;
}

VLMapObjectPtr VLGroup::addNewUser() { return appendChildOfGroup<VLUser>(*this, m_users); }
VLMapObjectPtr VLGroup::addNewGroup() { return appendChildOfGroup<VLGroup>(*this, m_groups); }
VLMapObjectPtr VLGroup::addNewMachine() { return appendChildOfGroup<VLMachine>(*this, m_machines); }

void VLGroup::writeXML(xmlNode *parent) const
{
    xmlNode *element = writeElement(parent, "group", false, true);
    if (!m_users.empty()) {
        xmlNode *list = appendElement(element, "users");
        for (const auto &user : m_users)
            user->writeXML(list);
    }
    if (!m_groups.empty()) {
        xmlNode *list = appendElement(element, "groups");
        for (const auto &group : m_groups)
            group->writeXML(list);
    }
    if (!m_machines.empty()) {
        xmlNode *list = appendElement(element, "machines");
        for (const auto &machine : m_machines)
            machine->writeXML(list);
    }
}

VLSecurityLevel::VLSecurityLevel(const std::shared_ptr<VLSecurityLevel> &source)
{
    copyValues(*this, source);
}

void VLSecurityLevel::writeXML(xmlNode *parent) const
{
    writeElement(parent, "securityLevel", false, true);
}

void VLEvent::writeXML(xmlNode *parent) const
{
    xmlNode *element = appendElement(parent, "event");
    Lock lock(valuesMutex);
    for (const auto &[key, value] : m_values) {
        if (value.empty() || key == "createdByName")
            continue;
        // A command holding the CDATA end cannot sit in one section; it goes as escaped text,
        // which reads back the same.
        if (key == "command" && value.find("]]>") == std::string::npos) {
            xmlNode *command = appendElement(element, "command");
            xmlAddChild(command, xmlNewCDataBlock(element->doc, BAD_CAST value.data(),
                                                  int(value.size())));
        } else {
            appendText(element, key, value);
        }
    }
}

// --- body ---

VLMapObjectPtr VLData::addNewMapObject() { return appendNew<VLMapObject>(m_mapObjects); }
VLMapObjectPtr VLData::addNewSecurityLevel() { return appendNew<VLSecurityLevel>(m_securityLevels); }
VLMapObjectPtr VLData::addNewContainer() { return appendNew<VLContainer>(m_containers); }
VLMapObjectPtr VLData::addNewSmartSource() { return appendNew<VLSmartSource>(m_smartSources); }
VLMapObjectPtr VLData::addNewSource() { return appendNew<VLSource>(m_sources); }
VLMapObjectPtr VLData::addNewGroup() { return appendNew<VLGroup>(m_groups); }
VLMapObjectPtr VLData::addNewUser() { return appendNew<VLUser>(m_users); }
VLMapObjectPtr VLData::addNewFile() { return appendNew<VLFile>(m_files); }
VLMapObjectPtr VLData::addNewMachine() { return appendNew<VLMachine>(m_machines); }
VLMapObjectPtr VLData::addNewEvent() { return appendNew<VLEvent>(m_events); }

std::shared_ptr<VLData> VLData::setNewData()
{
    m_data = std::make_shared<VLData>();
    m_data->m_showFontInfoInContainers = m_showFontInfoInContainers;
    return m_data;
}

#define VL_SET_NEW(Type, name, member)                                                         \
    std::shared_ptr<Type> VLData::name()                                                       \
    {                                                                                          \
        member = std::make_shared<Type>();                                                     \
        return member;                                                                         \
    }
VL_SET_NEW(VLUser, setNewUser, m_user)
VL_SET_NEW(VLSecurityLevel, setNewSecurityLevel, m_securityLevel)
VL_SET_NEW(VLGroup, setNewGroup, m_group)
VL_SET_NEW(VLSmartSource, setNewSmartSource, m_smartSource)
VL_SET_NEW(VLSource, setNewSource, m_source)
VL_SET_NEW(VLContainer, setNewContainer, m_container)
VL_SET_NEW(VLFile, setNewFile, m_file)
VL_SET_NEW(VLFontInfo, setNewFontInfo, m_fontInfo)
VL_SET_NEW(VLMachine, setNewMachine, m_machine)
VL_SET_NEW(VLEvent, setNewEvent, m_event)
#undef VL_SET_NEW

template<class List, class Write>
static void writeList(xmlNode *parent, const char *name, const List &list, Write write)
{
    if (list.empty())
        return;
    xmlNode *element = appendElement(parent, name);
    for (const auto &item : list)
        write(element, *item);
}

void VLData::writeXML(xmlNode *parent) const
{
    xmlNode *element = appendElement(parent, "data");
    {
        Lock lock(xmlValuesMutex);
        for (const auto &[key, xml] : m_xmlValues)
            CopyStringToXmlNode(element, key, xml);
    }
    {
        Lock lock(valuesMutex);
        for (const auto &[key, value] : m_values)
            if (!value.empty())
                appendText(element, key, value);
    }
    const bool withInfos = m_showFontInfoInContainers;
    if (m_data)
        m_data->writeXML(element);
    if (m_user)
        m_user->writeXML(element);
    if (m_securityLevel)
        m_securityLevel->writeXML(element);
    if (m_machine)
        m_machine->writeXML(element);
    if (m_event)
        m_event->writeXML(element);
    if (m_group)
        m_group->writeXML(element);
    if (m_smartSource)
        m_smartSource->writeXML(element);
    if (m_source)
        m_source->writeXML(element);
    if (m_container)
        m_container->writeXML(element, false, withInfos);
    if (m_file)
        m_file->XMLRepresentation(element);

    writeList(element, "users", m_users, [](xmlNode *p, const VLUser &r) { r.writeXML(p); });
    writeList(element, "securityLevels", m_securityLevels,
              [](xmlNode *p, const VLSecurityLevel &r) { r.writeXML(p); });
    writeList(element, "machines", m_machines, [](xmlNode *p, const VLMachine &r) { r.writeXML(p); });
    writeList(element, "events", m_events, [](xmlNode *p, const VLEvent &r) { r.writeXML(p); });
    writeList(element, "files", m_files, [](xmlNode *p, const VLFile &r) { r.XMLRepresentation(p); });
    writeList(element, "groups", m_groups, [](xmlNode *p, const VLGroup &r) { r.writeXML(p); });
    writeList(element, "smartSources", m_smartSources,
              [](xmlNode *p, const VLSmartSource &r) { r.writeXML(p); });
    writeList(element, "sources", m_sources, [](xmlNode *p, const VLSource &r) { r.writeXML(p); });
    writeList(element, "containers", m_containers,
              [withInfos](xmlNode *p, const VLContainer &r) { r.writeXML(p, false, withInfos); });
    writeList(element, "mapObjects", m_mapObjects,
              [](xmlNode *p, const VLMapObject &r) { r.XMLRepresentation(p); });
}
