/*
 * Models font-server messages as a tree of records: a base class holding text values by key,
 * subclasses that hold shared pointers to further records, and a body record that gathers them. A
 * reply grows the tree through the virtual addNew hooks, while code that builds a message uses the
 * setters, the single slots and the lists. For writing, a record adds its element beneath a libxml
 * node it is given. The mutexes belong to the value maps; the child lists are handed out as plain
 * references, so threads sharing a tree must agree on their own order of access.
 */
#pragma once
// The records of the font-server protocol: bags of named text values written as one XML
// element each, holding further records of fixed kinds.

#include "server/shared/vlsupport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The struct tag behind libxml's xmlNode. Declaring it here spares the includers of this header
// the libxml headers.
struct _xmlNode;

// Declared ahead because the records refer to each other in circles: a container lists machines
// and a machine lists containers. A shared_ptr member needs no complete type at that point.
class VLMapObject;
class VLData;
class VLSource;
class VLSmartSource;
class VLContainer;
class VLFile;
class VLFontInfo;
class VLMachine;
class VLUser;
class VLGroup;
class VLSecurityLevel;
class VLEvent;

using VLMapObjectPtr = std::shared_ptr<VLMapObject>;
using StringMap = std::map<std::string, std::string>;

// Values are stored as text, and numbers and flags pass through the typed accessors. Whether a key
// may appear is not checked by type, so a misspelt key compiles like a right one.
class VLMapObject
{
public:
    VLMapObject() = default;
    // Takes a snapshot through values(), so the XML values stay behind and the copy starts with
    // mutexes of its own. A subclass's implicit copy also copies its vectors and slots of
    // pointers, so both copies then share the same child records.
    VLMapObject(const VLMapObject &other) : m_values(other.values()) {}
    // The mutex members cannot be assigned, and the deletion carries over to the subclasses.
    // Replace the pointer to a record instead of assigning over the record.
    VLMapObject &operator=(const VLMapObject &) = delete;
    virtual ~VLMapObject() = default;

    // Factory hooks through which the reply parser builds nested records; a record that holds
    // no records of that kind answers an empty pointer.
    virtual VLMapObjectPtr addNewMapObject() { return nullptr; }
    // A shared_ptr return type allows no covariant override, so the hooks keep the base pointer
    // type. The caller fills the new record through the base setters, and must test for the empty
    // pointer first.
    virtual VLMapObjectPtr addNewSecurityLevel() { return nullptr; }
    virtual VLMapObjectPtr addNewContainer() { return nullptr; }
    virtual VLMapObjectPtr addNewSmartSource() { return nullptr; }
    virtual VLMapObjectPtr addNewSource() { return nullptr; }
    virtual VLMapObjectPtr addNewGroup() { return nullptr; }
    virtual VLMapObjectPtr addNewUser() { return nullptr; }
    virtual VLMapObjectPtr addNewFile() { return nullptr; }
    // Of the records here only VLContainer overrides this one. VLData has a single font info slot
    // but no override, so asking the body for such a record by this hook gives the empty pointer.
    virtual VLMapObjectPtr addNewFontInfo() { return nullptr; }
    virtual VLMapObjectPtr addNewMachine() { return nullptr; }
    virtual VLMapObjectPtr addNewEvent() { return nullptr; }
    // The base form: element "mapObject" with one child per non-empty value.
    virtual void XMLRepresentation(_xmlNode *parent) const;

    bool containsValueForKey(const std::string &key) const;
    std::string stringForKey(const std::string &key) const;
    int32_t intForKey(const std::string &key) const;
    int64_t int64ForKey(const std::string &key) const;
    bool boolForKey(const std::string &key) const;
    std::string sqlValueForKey(const std::string &key) const;
    // The value comes first and the key second, the reverse of setValueForKey. Both are strings,
    // so a swapped call still compiles and files the entry under the wrong key.
    void setStringForKey(const std::string &value, const std::string &key);
    bool setStringIfNotEmptyForKey(const std::string &value, const std::string &key);
    void setBoolForKey(bool flag, const std::string &key);
    void setIntForKey(int number, const std::string &key);
    void setXmlForKey(const std::string &xml, const std::string &key);
    void copyContentMapToStringMap(StringMap &target) const;

    // Key first, for the library's own callers.
    void setValueForKey(const std::string &key, const std::string &value) { setStringForKey(value, key); }
    // Returned by value: the caller can walk the result without holding a lock, and changes to it
    // do not reach the record.
    StringMap values() const;
    StringMap xmlValues() const;

protected:
    // Appends element name with the values; "comment" kept even when empty when asked;
    // "createdByName" left out when asked.
    _xmlNode *writeElement(_xmlNode *parent, const char *name, bool keepEmptyComment,
                           bool skipCreatedByName) const;

    // Holds one value per key and iterates in key order, not in the order of insertion.
    StringMap m_values;
    // Kept apart from the plain values, which is why a copy made from values() does not carry
    // these entries.
    StringMap m_xmlValues;
    // Made with default pthread attributes, so do not count on locking it twice from one thread:
    // code that holds it should not call another method that takes it.
    Mutex valuesMutex;
    Mutex xmlValuesMutex;
};

// The default load type, -1, falls under "anything else", so a default-constructed record is
// empty. VLXMLCreator writes this record ahead of the body.
class VLAppInformation : public VLMapObject
{
public:
    // Load type 0: this application (client type 1, with serial); 1 and 2: client types 2
    // and 0; anything else: an empty record.
    explicit VLAppInformation(int loadType = -1);
    void XMLRepresentation(_xmlNode *parent) const override;
};

// Differs from the base form, which drops empty values; VLXMLCreator writes it after the body.
class VLStatus : public VLMapObject
{
public:
    // Every value is written, the empty ones too.
    void XMLRepresentation(_xmlNode *parent) const override;
};

// Overrides no hook, so it is a leaf of the tree. Its writer is the virtual one, so the right form
// comes out even through a base pointer.
class VLFile : public VLMapObject
{
public:
    void XMLRepresentation(_xmlNode *parent) const override;
};

class VLFontInfo : public VLMapObject
{
public:
    void XMLRepresentation(_xmlNode *parent) const override;
};

// Does not override XMLRepresentation, and writeXML is not virtual. Through a base pointer a
// container is therefore written as a plain "mapObject" without its children, so hold a typed
// pointer when writing. The same goes for the other records that have only a writeXML.
class VLContainer : public VLMapObject
{
public:
    VLMapObjectPtr addNewFile() override;
    VLMapObjectPtr addNewFontInfo() override;
    VLMapObjectPtr addNewMachine() override;

    // Gives the list itself, so pushing to it adds a child to this record. Growth can invalidate
    // iterators taken earlier.
    std::vector<std::shared_ptr<VLFile>> &files() { return m_files; }
    const std::vector<std::shared_ptr<VLFile>> &files() const { return m_files; }
    std::vector<std::shared_ptr<VLFontInfo>> &fontInfos() { return m_fontInfos; }
    const std::vector<std::shared_ptr<VLFontInfo>> &fontInfos() const { return m_fontInfos; }
    std::vector<std::shared_ptr<VLMachine>> &machines() { return m_machines; }

    // Full form, or the five-child licence form used inside machine records.
    void writeXML(_xmlNode *parent, bool licenceForm, bool withFontInfos) const;

private:
    std::vector<std::shared_ptr<VLFile>> m_files;
    std::vector<std::shared_ptr<VLFontInfo>> m_fontInfos;
    // These pointers own, and so do those in VLMachine. Putting a container below one of its own
    // machines would close a ring that reference counting does not free.
    std::vector<std::shared_ptr<VLMachine>> m_machines;
};

class VLMachine : public VLMapObject
{
public:
    VLMapObjectPtr addNewContainer() override;
    std::vector<std::shared_ptr<VLContainer>> &containers() { return m_containers; }
    void writeXML(_xmlNode *parent) const;

private:
    std::vector<std::shared_ptr<VLContainer>> m_containers;
};

class VLSource : public VLMapObject
{
public:
    VLMapObjectPtr addNewSource() override;
    VLMapObjectPtr addNewContainer() override;
    // Converted from the text on each call, so a changed "type" value shows at once.
    int type() const { return intForKey("type"); }
    std::vector<std::shared_ptr<VLSource>> &sources() { return m_sources; }
    std::vector<std::shared_ptr<VLContainer>> &containers() { return m_containers; }
    void writeXML(_xmlNode *parent) const;

private:
    // A source owns its children and keeps no pointer to its parent, so dropping the top record
    // releases the whole subtree, except for records held elsewhere too.
    std::vector<std::shared_ptr<VLSource>> m_sources;
    std::vector<std::shared_ptr<VLContainer>> m_containers;
};

class VLSmartSource : public VLMapObject
{
public:
    // A rule is itself a smart-source record, always written in the base form.
    VLMapObjectPtr addNewMapObject() override;
    std::vector<VLMapObjectPtr> &rules() { return m_rules; }
    void writeXML(_xmlNode *parent) const;

private:
    // Base pointers suffice here: the virtual XMLRepresentation gives a rule the "mapObject" form,
    // while writeXML is the writer for the smart source as a whole.
    std::vector<VLMapObjectPtr> m_rules;
};

class VLUser : public VLMapObject
{
public:
    VLUser() = default;
    // The plain values of source; no groups and no XML values.
    explicit VLUser(const std::shared_ptr<VLUser> &source);
    VLMapObjectPtr addNewGroup() override;
    // Compares text, not numbers: "1" matches, while "01" or "1 " does not.
    bool isAdmin() const { return stringForKey("userId") == "1"; }
    std::vector<std::shared_ptr<VLGroup>> &groups() { return m_groups; }
    void writeXML(_xmlNode *parent) const;

private:
    // Users own groups here and groups own users in VLGroup. Link a pair in one direction only, or
    // neither record is freed until one of the lists is cleared.
    std::vector<std::shared_ptr<VLGroup>> m_groups;
};

class VLGroup : public VLMapObject
{
public:
    VLGroup() = default;
    // The plain values and the same member user records as source.
    explicit VLGroup(const std::shared_ptr<VLGroup> &source);
    VLMapObjectPtr addNewUser() override;
    VLMapObjectPtr addNewGroup() override;
    VLMapObjectPtr addNewMachine() override;
    std::vector<std::shared_ptr<VLUser>> &users() { return m_users; }
    std::vector<std::shared_ptr<VLGroup>> &groups() { return m_groups; }
    std::vector<std::shared_ptr<VLMachine>> &machines() { return m_machines; }
    void writeXML(_xmlNode *parent) const;

private:
    // A group built from another shares these records, so an edit to a member shows in both
    // groups, while adding to or removing from one list leaves the other alone.
    std::vector<std::shared_ptr<VLUser>> m_users;
    std::vector<std::shared_ptr<VLGroup>> m_groups;
    std::vector<std::shared_ptr<VLMachine>> m_machines;
};

class VLSecurityLevel : public VLMapObject
{
public:
    VLSecurityLevel() = default;
    // Explicit, so that a pointer passed where a record is expected does not quietly turn into a
    // new record.
    explicit VLSecurityLevel(const std::shared_ptr<VLSecurityLevel> &source);
    void writeXML(_xmlNode *parent) const;
};

class VLEvent : public VLMapObject
{
public:
    // "command" travels unescaped in a CDATA section.
    void writeXML(_xmlNode *parent) const;
};

// Most kinds have two places here, a single slot and a list, such as m_user and m_users; they are
// independent, and filling one does not fill the other.
class VLData : public VLMapObject
{
public:
    VLMapObjectPtr addNewMapObject() override;
    VLMapObjectPtr addNewSecurityLevel() override;
    VLMapObjectPtr addNewContainer() override;
    VLMapObjectPtr addNewSmartSource() override;
    VLMapObjectPtr addNewSource() override;
    VLMapObjectPtr addNewGroup() override;
    VLMapObjectPtr addNewUser() override;
    VLMapObjectPtr addNewFile() override;
    VLMapObjectPtr addNewMachine() override;
    VLMapObjectPtr addNewEvent() override;

    // A plain member, not an entry in the value map, so values() does not show it.
    void setShowFontInfoInContainers(bool flag) { m_showFontInfoInContainers = flag; }
    bool showFontInfoInContainers() const { return m_showFontInfoInContainers; }

    // The reference is to the slot, not to one fixed record: it is empty until the slot is set and
    // follows later replacements. Copy the shared_ptr to hold on to the present record.
    const std::shared_ptr<VLData> &data() const { return m_data; }
    std::shared_ptr<VLData> setNewData();
    const std::shared_ptr<VLUser> &user() const { return m_user; }
    const std::shared_ptr<VLSecurityLevel> &securityLevel() const { return m_securityLevel; }
    const std::shared_ptr<VLGroup> &group() const { return m_group; }
    const std::shared_ptr<VLSmartSource> &smartSource() const { return m_smartSource; }
    const std::shared_ptr<VLSource> &source() const { return m_source; }
    const std::shared_ptr<VLContainer> &container() const { return m_container; }
    const std::shared_ptr<VLFile> &file() const { return m_file; }
    const std::shared_ptr<VLFontInfo> &fontInfo() const { return m_fontInfo; }
    const std::shared_ptr<VLMachine> &machine() const { return m_machine; }
    const std::shared_ptr<VLEvent> &event() const { return m_event; }

    std::shared_ptr<VLUser> setNewUser();
    std::shared_ptr<VLSecurityLevel> setNewSecurityLevel();
    std::shared_ptr<VLGroup> setNewGroup();
    std::shared_ptr<VLSmartSource> setNewSmartSource();
    std::shared_ptr<VLSource> setNewSource();
    std::shared_ptr<VLContainer> setNewContainer();
    std::shared_ptr<VLFile> setNewFile();
    std::shared_ptr<VLFontInfo> setNewFontInfo();
    std::shared_ptr<VLMachine> setNewMachine();
    std::shared_ptr<VLEvent> setNewEvent();
    // Replaces the record in the slot; an empty pointer clears it. Pass a copy to keep sharing the
    // record, or move the pointer in to give it up.
    void setUser(std::shared_ptr<VLUser> user) { m_user = std::move(user); }
    void setSecurityLevel(std::shared_ptr<VLSecurityLevel> level) { m_securityLevel = std::move(level); }
    void setGroup(std::shared_ptr<VLGroup> group) { m_group = std::move(group); }
    void setContainer(std::shared_ptr<VLContainer> container) { m_container = std::move(container); }
    void setFile(std::shared_ptr<VLFile> file) { m_file = std::move(file); }

    std::vector<std::shared_ptr<VLUser>> &users() { return m_users; }
    std::vector<std::shared_ptr<VLSecurityLevel>> &securityLevels() { return m_securityLevels; }
    std::vector<std::shared_ptr<VLGroup>> &groups() { return m_groups; }
    std::vector<std::shared_ptr<VLSmartSource>> &smartSources() { return m_smartSources; }
    std::vector<std::shared_ptr<VLSource>> &sources() { return m_sources; }
    std::vector<std::shared_ptr<VLContainer>> &containers() { return m_containers; }
    // Only containers and map objects can be listed through a const body; the other lists need a
    // non-const one.
    const std::vector<std::shared_ptr<VLContainer>> &containers() const { return m_containers; }
    std::vector<std::shared_ptr<VLFile>> &files() { return m_files; }
    std::vector<std::shared_ptr<VLMachine>> &machines() { return m_machines; }
    std::vector<std::shared_ptr<VLEvent>> &events() { return m_events; }
    std::vector<VLMapObjectPtr> &mapObjects() { return m_mapObjects; }
    const std::vector<VLMapObjectPtr> &mapObjects() const { return m_mapObjects; }

    // The body's own writer (element "data").
    void writeXML(_xmlNode *parent) const;

private:
    bool m_showFontInfoInContainers = false;
    // A nested body has to sit behind a pointer, as a class cannot contain itself by value. Empty
    // means there is no inner body.
    std::shared_ptr<VLData> m_data;
    std::shared_ptr<VLUser> m_user;
    std::shared_ptr<VLSecurityLevel> m_securityLevel;
    std::shared_ptr<VLGroup> m_group;
    std::shared_ptr<VLSmartSource> m_smartSource;
    std::shared_ptr<VLSource> m_source;
    std::shared_ptr<VLContainer> m_container;
    std::shared_ptr<VLFile> m_file;
    std::shared_ptr<VLFontInfo> m_fontInfo;
    std::shared_ptr<VLMachine> m_machine;
    std::shared_ptr<VLEvent> m_event;
    std::vector<std::shared_ptr<VLUser>> m_users;
    std::vector<std::shared_ptr<VLSecurityLevel>> m_securityLevels;
    std::vector<std::shared_ptr<VLGroup>> m_groups;
    std::vector<std::shared_ptr<VLSmartSource>> m_smartSources;
    std::vector<std::shared_ptr<VLSource>> m_sources;
    std::vector<std::shared_ptr<VLContainer>> m_containers;
    std::vector<std::shared_ptr<VLFile>> m_files;
    std::vector<std::shared_ptr<VLMachine>> m_machines;
    std::vector<std::shared_ptr<VLEvent>> m_events;
    // Base pointers, so a record of any subclass fits, but its typed children are out of reach
    // without a cast.
    std::vector<VLMapObjectPtr> m_mapObjects;
};

// Carries one container record or one face record between the server library and the model.
class VLWrapper
{
public:
    // Fills one of the two pointers and leaves the other empty. An empty argument gives a wrapper
    // with neither.
    static VLWrapper wrapperWithContainer(std::shared_ptr<VLContainer> container)
    {
        VLWrapper wrapper;
        wrapper.m_container = std::move(container);
        return wrapper;
    }
    static VLWrapper wrapperWithFontInfo(std::shared_ptr<VLFontInfo> fontInfo)
    {
        VLWrapper wrapper;
        wrapper.m_fontInfo = std::move(fontInfo);
        return wrapper;
    }
    // There is no separate tag for the kind carried: test which of the two pointers is set.
    const std::shared_ptr<VLContainer> &container() const { return m_container; }
    const std::shared_ptr<VLFontInfo> &fontInfo() const { return m_fontInfo; }

private:
    std::shared_ptr<VLContainer> m_container;
    std::shared_ptr<VLFontInfo> m_fontInfo;
};
