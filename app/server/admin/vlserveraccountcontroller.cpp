/*
 * Runs the account administration of a server: security levels, users, groups, directory options
 * and directory domains are read and changed through numbered requests over one transport. An edit
 * checks its input, asks the user first where something would be lost, sends its request and takes
 * status 1 in the reply as success, after which the affected list is loaded again or updated. The
 * lists depend on each other: user rows are built with the map of security levels, so reloadUsers
 * loads the levels first. The membership ticks of the shown group live as "containsUser" in the
 * user records, where showGroup writes them, editMembership changes them and saveGroup reads them
 * back. Group nodes are held by the tree that reloadGroups rebuilds, so a node has to be looked up
 * again by its id after a reload.
 */
#include "server/admin/vlserveraccountcontroller.h"

#include "additions/dataadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "server/admin/vladmintransport.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QHostAddress>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace {

std::string text(const QString &value)
{
    // The records hold UTF-8 bytes, so titles and names outside ASCII have to be converted this
    // way before they are stored.
    return value.toUtf8().toStdString();
}

// The order of arguments differs from the record's own setters: here the key comes before the
// value, there the value comes first.
void setText(VLMapObject &record, const char *key, const QString &value)
{
    record.setStringForKey(text(value), key);
}

// Runs the busy signal around an operation that changes the server.
class Busy
{
public:
    // Tied to the scope, so an early return after a refused request still ends the busy state.
    // Guards nest: saveUser holds one while send() opens another, so listeners get true, true,
    // false and so on, and the whole operation is over with the last false.
    explicit Busy(VLServerAccountController *console) : m_console(console) { emit m_console->busyChanged(true); }
    ~Busy() { emit m_console->busyChanged(false); }

private:
    // Not owned; the guard lives on the stack of one of the controller's own methods.
    VLServerAccountController *m_console;
};

// Pairs values and flags by index, so the array must be in the order of accountFeatureFlags(). The
// numbers go out as decimal text: a value of 2 at index 0 is stored as "2" under the key of the
// first flag.
void writeFeatures(VLMapObject &record, const std::array<qint64, kAccountFeatureCount> &values)
{
    for (int i = 0; i < kAccountFeatureCount; ++i)
        record.setStringForKey(std::to_string(values[size_t(i)]), accountFeatureFlags()[size_t(i)].key);
}

// The counterpart of writeFeatures with the same index order, so what is read into a form can be
// written back unchanged.
std::array<qint64, kAccountFeatureCount> readFeatures(const VLMapObject &record)
{
    std::array<qint64, kAccountFeatureCount> values{};
    for (int i = 0; i < kAccountFeatureCount; ++i)
        values[size_t(i)] = record.intForKey(accountFeatureFlags()[size_t(i)].key);
    return values;
}

// A subset of rightKeys(), spelled the same way because saveSecurityLevel finds the index of each
// right by comparing the text.
const char *const kAdministrationRights[] = {"loginRight", "manageUsersRight", "manageGroupsRight",
                                             "manageSecurityLevelsRight"};

} // namespace

VLServerAccountController::VLServerAccountController(VLAdminTransport &transport, QObject *parent)
    : QObject(parent), m_transport(transport)
{
    // Read at construction. formForDomain decrypts and saveDomain encrypts the login of a domain
    // with this key, so both must see the same value.
    m_directoryKey = text(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("serverDirectoryKey")));
}

VLServerAccountController::~VLServerAccountController() = default;

namespace {
const QString kListPaneWidthKey = QStringLiteral("accountsListPaneWidth");
}

// The database identifier is part of the key, so the state is kept apart for each identifier. For
// the section "users_sub_infos" the key is the identifier followed by
// "_users_sub_infos_collapsed".
bool VLServerAccountController::isSectionCollapsed(const QString &section) const
{
    return UserDefaults::standardUserDefaults().boolForKey(m_transport.databaseIdentifier() + QStringLiteral("_%1_collapsed").arg(section));
}

// Has to build exactly the key that isSectionCollapsed reads; a change to one needs the same
// change to the other, and loses the states stored so far.
void VLServerAccountController::setSectionCollapsed(const QString &section, bool collapsed)
{
    UserDefaults::standardUserDefaults().setBool(
        collapsed, m_transport.databaseIdentifier() + QStringLiteral("_%1_collapsed").arg(section));
}

// Two settings are joined by "or": LDAP_TEST turns the page on for any database, and
// setImportPageActive(false) does not override it, since that writes only the setting of the
// current database.
bool VLServerAccountController::importPageIsActive() const
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    return defaults.boolForKey(QStringLiteral("LDAP_TEST"))
        || defaults.boolForKey(QStringLiteral("LDAP_IMPORT_TAB_IS_ACTIVE_") + m_transport.databaseIdentifier());
}

void VLServerAccountController::setImportPageActive(bool active)
{
    UserDefaults::standardUserDefaults().setBool(
        active, QStringLiteral("LDAP_IMPORT_TAB_IS_ACTIVE_") + m_transport.databaseIdentifier());
}

// A negative stored number is read as 0. The minimum width is not applied here but on writing, so
// a caller has to be ready for a result below kMinimumListWidth.
int VLServerAccountController::listPaneWidth()
{
    return int(std::max<qint64>(0, UserDefaults::standardUserDefaults().integerForKey(kListPaneWidthKey)));
}

// The list is built on the first call and kept until the program ends, so the returned reference
// may be held.
const QStringList &VLServerAccountController::sectionsHiddenForRenderFarm()
{
    static const QStringList sections = {QStringLiteral("users_sub_contact"), QStringLiteral("users_sub_offline"),
                                         QStringLiteral("users_sub_hideFeatures"),
                                         QStringLiteral("users_sub_configureFeatures"), QStringLiteral("users_sub_infos")};
    return sections;
}

// The monitored icon needs two things: the mark in the group's record and directory authentication
// being on. A group with ldapMonitoredGroup 1 gets the import icon while authentication is off, so
// icons have to be drawn again when m_useLdapAuthentication changes.
QString VLServerAccountController::imageNameForGroup(const VLGroupWrapper &group) const
{
    if (!group.isDirectoryGroup())
        return QStringLiteral("LDAP_DistGroup");
    const bool monitored = group.group() && group.group()->intForKey("ldapMonitoredGroup") > 0;
    return monitored && m_useLdapAuthentication ? QStringLiteral("LDAP_DistGroup_Monitor")
                                                : QStringLiteral("LDAP_DistGroup_Import");
}

// A filled "ldapUserId" is what makes a user count as a directory user here; a missing record
// falls back to the plain icon.
QString VLServerAccountController::imageNameForUser(const VLUserWrapper &user)
{
    const bool directory = user.user() && !user.user()->stringForKey("ldapUserId").empty();
    return directory ? QStringLiteral("LDAP_User_Import") : QStringLiteral("LDAP_User");
}

void VLServerAccountController::setListPaneWidth(int width)
{
    // Raised to the minimum before it is stored, so a pane dragged too narrow comes back at
    // kMinimumListWidth.
    UserDefaults::standardUserDefaults().setInteger(std::max(width, kMinimumListWidth), kListPaneWidthKey);
}

// The way requests of this class reach the transport, each with its own busy signal. Failures are
// not shown here and the reply may be null, so the result goes through succeeded() or is tested by
// hand.
std::shared_ptr<VLXMLParser> VLServerAccountController::send(const VLXMLCreator &request)
{
    Busy busy(this);
    return m_transport.send(request);
}

// A true result also means that the reply is not null, which is why callers go on to read
// reply->data() without another test. With showFailure off the failure stays silent.
bool VLServerAccountController::succeeded(const std::shared_ptr<VLXMLParser> &reply, bool showFailure)
{
    if (reply && reply->statusCode() == 1)
        return true;
    // The reply is handed on even when it is null, so a lost connection takes the same way as a
    // refusal.
    if (showFailure)
        m_transport.showFailure(reply);
    return false;
}

// The singular is used for a total of exactly 1; 0 takes the plural like 2 does. A total of 3 with
// 1 selected gives "3", the plural word and "(1 selected)".
QString VLServerAccountController::bottomInfo(const QString &singular, const QString &plural, unsigned total,
                                              unsigned selected)
{
    return localizedString("%1 %2 (%3 selected)")
        .arg(total)
        .arg(total == 1 ? singular : plural)
        .arg(selected);
}

// --- Security levels ---

const std::array<const char *, 10> &VLServerAccountController::rightKeys()
{
    // The position in this list is the index into LevelForm::rights. applyLicenceDependency relies
    // on positions 4, 5 and 6, so a new key belongs at the end, and a reordering has to be
    // followed there.
    static const std::array<const char *, 10> keys = {
        "loginRight", "manageUsersRight", "manageGroupsRight", "manageSecurityLevelsRight", "manageSourcesRight",
        "manageLicenseRight", "deleteFontFilesRight", "changeOptionsRight", "statisticsRight", "backupRight"};
    return keys;
}

// Levels 1 to 3 are fixed: saveSecurityLevel refuses them, and removeSecurityLevels accepts ids
// from 4 upwards. The two limits have to stay in step.
bool VLServerAccountController::isPredefinedLevel(const VLSecurityLevel &level)
{
    const int id = level.intForKey("securityLevelId");
    return id >= 1 && id <= 3;
}

// Both containers are emptied before the reply is judged, so a failed request leaves no levels
// rather than old ones.
bool VLServerAccountController::reloadSecurityLevels()
{
    VLXMLCreator request(1004, m_transport.clientInformation());
    const auto reply = send(request);
    m_levels.clear();
    // The map is cleared and refilled in place because reloadUsers hands its address to the user
    // rows. Replacing it by another object would leave those rows with a pointer to the old one.
    m_levelsMap.clear();
    const bool ok = succeeded(reply);
    if (ok) {
        // Null records are dropped here, as the comparison and the map below dereference each
        // entry.
        for (const auto &level : reply->data()->securityLevels())
            if (level)
                m_levels.push_back(level);
        // Levels with equal titles keep the order in which the server sent them, so the list does
        // not jump between reloads.
        std::stable_sort(m_levels.begin(), m_levels.end(), [](const auto &a, const auto &b) {
            return compareRecordTexts(*a, *b, "title") < 0;
        });
        // Keyed by the id as text, the form in which a user record names its level in
        // "securityLevelId".
        for (const auto &level : m_levels)
            m_levelsMap[level->stringForKey("securityLevelId")] = level;
    }
    return ok;
}

VLServerAccountController::LevelForm VLServerAccountController::formForLevel(const VLSecurityLevel &level)
{
    LevelForm form;
    form.title = recordText(level, "title");
    form.comment = recordText(level, "comment");
    for (size_t i = 0; i < rightKeys().size(); ++i)
        form.rights[i] = level.boolForKey(rightKeys()[i]);
    // Applied on reading as well as on saving, so the form shows the same combination of rights
    // that a save would send.
    applyLicenceDependency(form);
    return form;
}

// Without manageSourcesRight (4) there is no manageLicenseRight (5) and no deleteFontFilesRight
// (6). A form with 4 off and 5 on comes out with both off; switching 4 on again does not bring the
// others back.
void VLServerAccountController::applyLicenceDependency(LevelForm &form)
{
    if (!form.rights[4]) {
        form.rights[5] = false;
        form.rights[6] = false;
    }
}

// The returned record belongs to the reply of the add request, not to the list loaded afterwards.
// To select the new level, look for its id in the reloaded list.
std::shared_ptr<VLSecurityLevel> VLServerAccountController::addSecurityLevel()
{
    Busy busy(this);
    VLXMLCreator request(1000, m_transport.clientInformation());
    setText(*request.data()->setNewSecurityLevel(), "title", localizedString("New Security Level"));
    const auto reply = send(request);
    if (!succeeded(reply))
        return nullptr;
    const auto created = reply->data()->securityLevel();
    reloadSecurityLevels();
    return created;
}

std::shared_ptr<VLSecurityLevel> VLServerAccountController::duplicateSecurityLevel(const VLSecurityLevel &level)
{
    Busy busy(this);
    VLXMLCreator request(1000, m_transport.clientInformation());
    auto copy = std::make_shared<VLSecurityLevel>();
    // Copied value by value into a new record, so blanking the id and stripping keys below does
    // not touch the level shown in the list.
    for (const auto &[key, value] : level.values())
        copy->setStringForKey(value, key);
    // The copy goes out with the request that addSecurityLevel uses to create a level, so it must
    // not carry the id of its source. The title stays as it is, so two levels have the same name
    // until one is renamed.
    copy->setStringForKey(std::string(), "securityLevelId");
    stripClientOnlyKeys(*copy);
    request.data()->setSecurityLevel(copy);
    const auto reply = send(request);
    if (!succeeded(reply))
        return nullptr;
    const auto created = reply->data()->securityLevel();
    reloadSecurityLevels();
    return created;
}

// Searches the loaded users, so the result is empty before reloadUsers has run or when the current
// account is not in the list.
QString VLServerAccountController::currentUserLevelId() const
{
    if (const VLUserRow row = rowForUserId(m_transport.currentUserId()))
        return QString::fromStdString(row->user()->stringForKey("securityLevelId"));
    return {};
}

// The form is taken by value because the licence dependency is applied to it before it is compared
// and sent; the caller's form stays as it was.
bool VLServerAccountController::saveSecurityLevel(const VLSecurityLevel &level, LevelForm form)
{
    if (isPredefinedLevel(level)) {
        Prompt::current().beep();
        return false;
    }
    applyLicenceDependency(form);
    // The level in use is found through the loaded users, so the list has to be there before the
    // comparison below.
    if (m_allUsers.empty())
        reloadUsers();
    // Taking the administration rights away from one's own level would lock this console out.
    if (QString::fromStdString(level.stringForKey("securityLevelId")) == currentUserLevelId()) {
        for (const char *key : kAdministrationRights) {
            // Turns the key into its index in form.rights. The comparison is by text, since equal
            // literals in two arrays need not share an address.
            const size_t index = size_t(std::find_if(rightKeys().begin(), rightKeys().end(),
                                                     [key](const char *k) { return qstrcmp(k, key) == 0; })
                                        - rightKeys().begin());
            // What counts is a right that the level has now and the form takes away. A right that
            // was already missing does not block the save, and changes to the remaining six rights
            // pass.
            if (level.boolForKey(key) && !form.rights[index]) {
                Prompt::current().alert(
                    localizedString("Error"),
                    localizedString("You cannot remove your own administration rights. Ask another "
                                    "administrator to change the security level you are using."),
                    {localizedString("OK")}, Prompt::Style::Warning);
                return false;
            }
        }
    }
    Busy busy(this);
    VLXMLCreator request(1003, m_transport.clientInformation());
    auto record = request.data()->setNewSecurityLevel();
    // The id tells the server which level is meant; the record is new, so it has nothing but the
    // id, the title, the comment and the rights set here.
    record->setStringForKey(level.stringForKey("securityLevelId"), "securityLevelId");
    setText(*record, "title", form.title);
    setText(*record, "comment", form.comment);
    for (size_t i = 0; i < rightKeys().size(); ++i)
        record->setIntForKey(form.rights[i] ? 1 : 0, rightKeys()[i]);
    if (!succeeded(send(request)))
        return false;
    reloadSecurityLevels();
    return true;
}

int VLServerAccountController::removeSecurityLevels(const std::vector<std::shared_ptr<VLSecurityLevel>> &selected)
{
    // The set drops a level that was selected twice. Selected ids 2, 5 and 5 leave just 5: the
    // fixed level 2 is skipped, and the question speaks of one level.
    std::set<std::string> toDelete;
    QString title;
    for (const auto &level : selected)
        if (level && level->intForKey("securityLevelId") >= 4) {
            toDelete.insert(level->stringForKey("securityLevelId"));
            // Overwritten by each level that passes. It is used in the question only when a single
            // id is left, and then it is the title of that level.
            title = recordText(*level, "title");
        }
    if (toDelete.empty()) {
        Prompt::current().beep();
        return 0;
    }
    // The question names the level that goes, not whatever the name field shows.
    const bool one = toDelete.size() == 1;
    const int answer = Prompt::current().alert(
        one ? localizedString("Remove Security Level?") : localizedString("Remove Security Levels?"),
        one ? localizedString("Do you really want to delete the Security Level \"%1\"?").arg(title)
            : localizedString("Do you really want to delete the selected Security Levels?"),
        {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Warning);
    if (answer != 0)
        return 0;
    // Started after the question, so the console is not reported busy while the dialog waits for
    // an answer.
    Busy busy(this);
    int removed = 0;
    // The first refusal ends the loop. With three ids and a refusal on the second the result is 1,
    // and the reload below shows what is left.
    for (const std::string &id : toDelete) {
        VLXMLCreator request(1001, m_transport.clientInformation());
        request.data()->setNewSecurityLevel()->setStringForKey(id, "securityLevelId");
        if (!succeeded(send(request)))
            break;
        ++removed;
    }
    reloadSecurityLevels();
    return removed;
}

// --- Users ---

bool VLServerAccountController::reloadUsers()
{
    // Zeros stay in place when the options cannot be read. That request is a help for the display
    // only: its failure is neither shown nor a reason to stop.
    m_serverDefaults.fill(0);
    {
        VLXMLCreator options(1202, m_transport.clientInformation());
        const auto reply = send(options);
        if (reply && reply->statusCode() == 1)
            m_serverDefaults = VLAccountFeatures::defaultsFromOptions(*reply->data());
    }
    // The levels come before the users because each user row is built with the level map. If they
    // cannot be loaded, the user rows from before stay in the list.
    if (!reloadSecurityLevels())
        return false;
    VLXMLCreator request(104, m_transport.clientInformation());
    const auto reply = send(request);
    if (!succeeded(reply))
        return false;
    // Cleared only after a good reply, so a failed request leaves the previous users on show.
    m_allUsers.clear();
    // The rows get the address of m_levelsMap, not a map of their own, so this controller has to
    // outlive their use of it.
    for (const auto &user : reply->data()->users())
        if (user)
            m_allUsers.push_back(VLUserWrapper::wrapperWithUser(user, &m_levelsMap));
    std::stable_sort(m_allUsers.begin(), m_allUsers.end(),
                     [](const VLUserRow &a, const VLUserRow &b) { return a->shortNameCompare(*b) < 0; });
    // The new user records carry no marks of the shown group, so they are written again. showGroup
    // also resets m_membershipChanged: membership ticks that were not saved are gone after this.
    if (m_shownGroup)
        showGroup(m_shownGroup);
    return true;
}

std::vector<VLUserRow> VLServerAccountController::filterUsers(const QString &search, bool membersOnly) const
{
    // No value means that there is no text to filter by; without the members filter the full list
    // is then returned in its sorted order.
    const std::optional<QSet<QString>> words = preparedSearchStringSet(search);
    if (!words && !membersOnly)
        return m_allUsers;
    std::vector<VLUserRow> result;
    for (const VLUserRow &row : m_allUsers) {
        // Reads the tick as it stands now, including changes that saveGroup has not sent yet.
        if (membersOnly && !row->user()->boolForKey("containsUser"))
            continue;
        // The words are tested against each name by itself. A search for two words does not match
        // when one is found only in the real name and the other only in the short name.
        if (words && !containsAllStringsInSet(recordText(*row->user(), "realName"), *words)
            && !containsAllStringsInSet(recordText(*row->user(), "shortName"), *words))
            continue;
        result.push_back(row);
    }
    return result;
}

// An empty id is turned away first, so it cannot match a row whose own id is empty.
VLUserRow VLServerAccountController::rowForUserId(const QString &userId) const
{
    if (userId.isEmpty())
        return nullptr;
    for (const VLUserRow &row : m_allUsers)
        if (row->userId() == userId)
            return row;
    return nullptr;
}

// Asks for this one user and takes over nothing but the inherited feature values. Other fields of
// the row keep what they have, and a failure is silent and leaves the old values.
void VLServerAccountController::refreshInheritedValues(const VLUserRow &row)
{
    if (!row)
        return;
    VLXMLCreator request(108, m_transport.clientInformation());
    request.data()->setNewUser()->setStringForKey(row->user()->stringForKey("userId"), "userId");
    const auto reply = send(request);
    if (!reply || reply->statusCode() != 1 || !reply->data()->user())
        return;
    // Written under inheritedKey, apart from the account's own value under key, so the two can be
    // shown side by side.
    for (const VLAccountFeatureFlag &flag : accountFeatureFlags())
        row->user()->setStringForKey(reply->data()->user()->stringForKey(flag.inheritedKey), flag.inheritedKey);
}

// Decides which fields a form may change, and fillUserFromForm applies the same answer again when
// saving. A null row gives the defaults of UserEditability.
VLServerAccountController::UserEditability VLServerAccountController::editability(const VLUserRow &row) const
{
    UserEditability can;
    if (!row)
        return can;
    const bool admin = row->isAdmin();
    const bool self = row->userId() == m_transport.currentUserId();
    const bool directory = row->isDirectoryUser();
    can.securityLevel = !admin && !self;
    // The password of a directory user is fixed only while directory authentication is on; once it
    // is off the server checks its own database, and a password can be set here.
    can.password = !(directory && m_useLdapAuthentication);
    // The level above is fixed for the administrator and for one's own account, but the name only
    // for the administrator and directory users: a local user who is logged in may still rename
    // the account.
    can.shortName = !directory && !admin;
    can.contact = !directory;
    return can;
}

VLServerAccountController::UserForm VLServerAccountController::formForUser(const VLUser &user)
{
    UserForm form;
    form.shortName = recordText(user, "shortName");
    form.realName = recordText(user, "realName");
    form.email = recordText(user, "email");
    form.phone = recordText(user, "phone");
    form.comment = recordText(user, "comment");
    form.securityLevelId = recordText(user, "securityLevelId");
    // The password fields start empty: whatever the server keeps is never shown or sent back.
    form.features = readFeatures(user);
    return form;
}

// Fields that editability locks are filled from the stored row and not from the form, so the
// request is complete even where the form held something else. The row must not be null.
void VLServerAccountController::fillUserFromForm(VLUser &user, const UserForm &form, const VLUserRow &row) const
{
    const UserEditability can = editability(row);
    user.setStringForKey(row->user()->stringForKey("userId"), "userId");
    // An empty field means "no change": the password key is then left out of the request
    // altogether.
    if (!form.password.isEmpty())
        setText(user, "password", lowercaseMD5(form.password));
    setText(user, "shortName", can.shortName ? form.shortName : recordText(*row->user(), "shortName"));
    setText(user, "realName", can.contact ? form.realName : recordText(*row->user(), "realName"));
    setText(user, "email", can.contact ? form.email : recordText(*row->user(), "email"));
    setText(user, "phone", can.contact ? form.phone : recordText(*row->user(), "phone"));
    setText(user, "comment", form.comment);
    // One's own level and the administrator's stay what they are.
    setText(user, "securityLevelId",
            can.securityLevel ? form.securityLevelId : recordText(*row->user(), "securityLevelId"));
    writeFeatures(user, form.features);
}

VLServerAccountController::SaveResult VLServerAccountController::saveUser(const VLUserRow &row, const UserForm &form)
{
    if (!row) {
        Prompt::current().beep();
        return SaveResult::Failed;
    }
    // Checked before the busy signal and the first request. Two empty fields are equal and pass,
    // which is the usual save without a new password.
    if (form.password != form.verify) {
        Prompt::current().alert(localizedString("Error"), localizedString("Password verification failed."),
                                {localizedString("OK")}, Prompt::Style::Warning);
        return SaveResult::PasswordMismatch;
    }
    Busy busy(this);
    VLXMLCreator request(103, m_transport.clientInformation());
    fillUserFromForm(*request.data()->setNewUser(), form, row);
    if (!succeeded(send(request)))
        return SaveResult::Failed;
    // The rows are built anew here, so the caller finds the saved user again with rowForUserId and
    // not through the row it passed in.
    reloadUsers();
    return SaveResult::Saved;
}

// The returned record comes from the reply and is not the one in the reloaded list; its "userId"
// leads to the listed row.
std::shared_ptr<VLUser> VLServerAccountController::addUser()
{
    Busy busy(this);
    VLXMLCreator request(100, m_transport.clientInformation());
    setText(*request.data()->setNewUser(), "shortName", localizedString("New User"));
    const auto reply = send(request);
    if (!succeeded(reply))
        return nullptr;
    const auto created = reply->data()->user();
    reloadUsers();
    return created;
}

std::shared_ptr<VLUser> VLServerAccountController::duplicateUser(const VLUserRow &row)
{
    if (!row) {
        Prompt::current().beep();
        return nullptr;
    }
    Busy busy(this);
    VLXMLCreator request(100, m_transport.clientInformation());
    auto copy = std::make_shared<VLUser>(row->user());
    // The request is the one addUser creates accounts with, so the id of the source is blanked
    // before it goes out.
    copy->setStringForKey(std::string(), "userId");
    // A copy gets a password of its own; what the console added to the record stays here.
    copy->setStringForKey(std::string(), "password");
    stripClientOnlyKeys(*copy);
    request.data()->setUser(copy);
    const auto reply = send(request);
    if (!succeeded(reply))
        return nullptr;
    const auto created = reply->data()->user();
    reloadUsers();
    return created;
}

// Removes the users one at a time and returns how many went. A user who is logged in is refused at
// first and needs a second question and another request. If the first of three goes, the second is
// logged in and is kept on request, and the third goes, the result is 2.
int VLServerAccountController::removeUsers(const std::vector<VLUserRow> &rows)
{
    struct Candidate
    {
        // Id and name are copied out of the row, as both are needed again in the loop for the
        // request and the second question.
        std::string id;
        QString shortName;
    };
    std::vector<Candidate> candidates;
    // Filters repeated rows while the vector keeps the order of the selection: rows 7, 7 and 9
    // become the candidates 7 and 9.
    std::set<std::string> seen;
    const QString self = m_transport.currentUserId();
    for (const VLUserRow &row : rows) {
        // The administrator and the account in use are left out without a message. If nothing else
        // was selected, the call ends with the beep below.
        if (!row || row->isAdmin() || row->userId() == self)
            continue;
        if (seen.insert(row->user()->stringForKey("userId")).second)
            candidates.push_back({row->user()->stringForKey("userId"), recordText(*row->user(), "shortName")});
    }
    if (candidates.empty()) {
        Prompt::current().beep();
        return 0;
    }
    const bool one = candidates.size() == 1;
    const int answer = Prompt::current().alert(
        one ? localizedString("Remove User?") : localizedString("Remove Users?"),
        one ? localizedString("Do you really want to delete the user \"%1\"?\nThe user will automatically be "
                              "removed from all groups.")
                  .arg(candidates.front().shortName)
            : localizedString("Do you really want to delete the selected users?\nThey will automatically be "
                              "removed from all groups."),
        {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Warning);
    if (answer != 0)
        return 0;
    Busy busy(this);
    int removed = 0;
    for (const Candidate &candidate : candidates) {
        VLXMLCreator request(101, m_transport.clientInformation());
        request.data()->setNewUser()->setStringForKey(candidate.id, "userId");
        const auto reply = send(request);
        // Without a reply there is no status to read, so the loop ends; users removed before still
        // count and lead to the reload.
        if (!reply)
            break;
        if (reply->statusCode() == 1) {
            ++removed;
            continue;
        }
        // Code 910 is the refusal for a user who is logged in and is handled by the question
        // below. Other errors are shown and end the loop.
        if (reply->errorCode() != 910) {
            m_transport.showFailure(reply);
            break;
        }
        const int choice = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("User '%1' is currently logged in to the server.\nDo you really want to delete this "
                            "user?\nHe will be removed from all groups and immediately disconnected from the "
                            "server.")
                .arg(candidate.shortName),
            {localizedString("Cancel"), localizedString("Disconnect and Delete")}, Prompt::Style::Informational);
        // The order of the buttons is the reverse of the first question: Cancel is 0 and deleting
        // is 1. Any other answer keeps this user and goes on with the next.
        if (choice != 1)
            continue;
        VLXMLCreator force(110, m_transport.clientInformation());
        force.data()->setNewUser()->setStringForKey(candidate.id, "userId");
        if (!succeeded(send(force)))
            break;
        ++removed;
    }
    // If nothing was removed the list still matches, and the requests of a reload are saved.
    if (removed > 0)
        reloadUsers();
    return removed;
}

// --- Groups ---

bool VLServerAccountController::reloadGroups()
{
    // Only the id survives the reload: the shown node is part of the tree that is cleared next, so
    // the pointer is dropped and looked up again afterwards.
    const QString shownId = m_shownGroup ? m_shownGroup->groupId() : QString();
    m_shownGroup = nullptr;
    // Emptied before the request goes out, so a failure leaves an empty tree and no shown group.
    m_groups.clear();
    VLXMLCreator request(207, m_transport.clientInformation());
    const auto reply = send(request);
    const bool ok = succeeded(reply);
    if (ok) {
        for (const auto &group : reply->data()->groups())
            if (group)
                m_groups.push_back(VLGroupWrapper::wrapperWithGroup(group));
        std::stable_sort(m_groups.begin(), m_groups.end(),
                         [](const VLGroupNodePtr &a, const VLGroupNodePtr &b) { return a->titleCompare(*b) < 0; });
        // The sort above orders the top level; each node then puts its own subtree in order.
        for (const VLGroupNodePtr &node : m_groups)
            node->sort();
    }
    // The tree now holds what the server has, so earlier ticks no longer count as a change to be
    // sent.
    m_membershipChanged = false;
    // A group that no longer exists is not found, and m_shownGroup stays null.
    if (VLGroupWrapper *again = nodeForGroupId(shownId))
        showGroup(again);
    return ok;
}

VLGroupWrapper *VLServerAccountController::nodeForGroupId(const QString &groupId) const
{
    if (groupId.isEmpty())
        return nullptr;
    VLGroupWrapper *found = nullptr;
    // The walk goes on after a match; the test on found keeps the first one.
    forEachGroupNode(m_groups, [&](VLGroupWrapper *node) {
        if (!found && node->groupId() == groupId)
            found = node;
    });
    return found;
}

// Writes two marks into each loaded user: direct member, and member through a subgroup. A null
// node sets both to "0" throughout. The node is not owned and must not be used after the next
// reloadGroups.
void VLServerAccountController::showGroup(VLGroupWrapper *node)
{
    m_shownGroup = node;
    m_membershipChanged = false;
    for (const VLUserRow &row : m_allUsers) {
        VLUser &user = *row->user();
        user.setStringForKey(node && node->containsUser(user) ? "1" : "0", "containsUser");
        user.setStringForKey(node && node->containsUserInSubgroups(user) ? "1" : "0", "containsUserInSubgroups");
    }
}

// Changes the ticks in the local records only; the server learns of them with saveGroup. Toggle
// and Invert do the same to the rows they get: ticks 1 and 0 become 0 and 1.
void VLServerAccountController::editMembership(const std::vector<VLUserRow> &rows, MemberEdit edit)
{
    for (const VLUserRow &row : rows) {
        if (!row)
            continue;
        VLUser &user = *row->user();
        const bool now = user.boolForKey("containsUser");
        bool next = now;
        switch (edit) {
        case MemberEdit::Toggle:
        case MemberEdit::Invert: next = !now; break;
        case MemberEdit::Select: next = true; break;
        case MemberEdit::Deselect: next = false; break;
        }
        user.setStringForKey(next ? "1" : "0", "containsUser");
    }
    // Set even when no tick differs in the end, so the next saveGroup sends the membership in any
    // case.
    m_membershipChanged = true;
}

// The mark in the record counts only while directory authentication is on. A null node gives
// false, so m_shownGroup can be passed without a test.
bool VLServerAccountController::isMonitoredDirectoryGroup(const VLGroupWrapper *node) const
{
    return node && node->isDirectoryGroup() && node->group()->boolForKey("ldapMonitoredGroup")
           && m_useLdapAuthentication;
}

// A null node is described like a group made by hand. For directory groups the wording depends on
// two questions, monitored or not and domain known or not.
QString VLServerAccountController::groupOriginText(const VLGroupWrapper *node) const
{
    if (!node || !node->isDirectoryGroup())
        return localizedString("Group created manually");
    const QString domain = recordText(*node->group(), "domain");
    if (isMonitoredDirectoryGroup(node))
        return domain.isEmpty() ? localizedString("Monitored group imported from unknown LDAP-domain")
                                : localizedString("Monitored group imported from LDAP-domain %1").arg(domain);
    return domain.isEmpty() ? localizedString("Group imported from unknown LDAP-domain")
                            : localizedString("Group imported from LDAP-domain %1").arg(domain);
}

// Membership through a subgroup cannot be changed from this group. In a monitored group a ticked
// user can be unticked, but an unticked one cannot be ticked, since its members come from the
// directory.
bool VLServerAccountController::memberBoxEditable(const VLUserRow &row) const
{
    if (!row || row->user()->boolForKey("containsUserInSubgroups"))
        return false;
    return !isMonitoredDirectoryGroup(m_shownGroup) || row->user()->boolForKey("containsUser");
}

VLServerAccountController::GroupForm VLServerAccountController::formForGroup(const VLGroup &group)
{
    GroupForm form;
    form.title = recordText(group, "title");
    form.description = recordText(group, "description");
    form.comment = recordText(group, "comment");
    form.features = readFeatures(group);
    return form;
}

// Sends up to two requests, first the members if they were edited and then the properties. The
// ticks are those of the group last passed to showGroup, so node has to be that group.
bool VLServerAccountController::saveGroup(VLGroupWrapper *node, const GroupForm &form)
{
    if (!node) {
        Prompt::current().beep();
        return false;
    }
    Busy busy(this);
    const VLGroup &current = *node->group();
    if (m_membershipChanged) {
        VLXMLCreator members(205, m_transport.clientInformation());
        members.data()->setNewGroup()->setStringForKey(current.stringForKey("groupId"), "groupId");
        // The request holds the complete new membership, not the difference: with users 3, 5 and 8
        // ticked, these three ids go out, whoever was a member before.
        for (const VLUserRow &row : m_allUsers)
            if (row->user()->boolForKey("containsUser")) {
                auto user = std::make_shared<VLUser>();
                user->setStringForKey(row->user()->stringForKey("userId"), "userId");
                members.data()->users().push_back(user);
            }
        // A refused membership stops here, so neither edit is lost to the reload.
        if (!succeeded(send(members)))
            return false;
    }
    VLXMLCreator request(203, m_transport.clientInformation());
    auto record = request.data()->setNewGroup();
    // The form does not have these three, so they are taken over from the current record of the
    // group.
    for (const char *key : {"groupId", "parentGroupId", "creationDate"})
        record->setStringForKey(current.stringForKey(key), key);
    setText(*record, "title", form.title);
    setText(*record, "description", form.description);
    setText(*record, "comment", form.comment);
    writeFeatures(*record, form.features);
    // Directory members unticked here stay out when the server next follows the directory.
    const std::string domain = current.stringForKey("domain");
    // Groups without a domain have no list of excluded users, and the key stays out of their
    // request.
    if (!domain.empty()) {
        QStringList excluded = QString::fromStdString(current.stringForKey("ldapExcludeUsers"))
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Counts distinct ids, so that the comparison after the loop shows whether one was added,
        // even if the stored text names an id twice.
        const int before = int(QSet<QString>(excluded.begin(), excluded.end()).size());
        QSet<QString> all(excluded.begin(), excluded.end());
        // Directory accounts carry their domain in the short name, so this suffix limits the
        // search to users of this group's own domain.
        const QString suffix = QLatin1Char('@') + QString::fromStdString(domain);
        for (const VLUserRow &row : m_allUsers) {
            const VLUser &user = *row->user();
            // The node still has the membership as last loaded, while the mark has the edited one;
            // a user in the first but not in the second was unticked here. With "a;b" stored and c
            // unticked, the list becomes "a;b;c".
            if (node->containsUser(user) && recordText(user, "shortName").endsWith(suffix)
                && !user.boolForKey("containsUser")) {
                const QString id = recordText(user, "ldapUserId");
                if (!id.isEmpty() && !all.contains(id)) {
                    all.insert(id);
                    excluded.append(id);
                }
            }
        }
        if (all.size() > before)
            setText(*record, "ldapExcludeUsers", excluded.join(QLatin1Char(';')));
    }
    if (!succeeded(send(request)))
        return false;
    // Set before the reload, which remembers the id of the shown group and shows it again; node
    // itself is part of the old tree and is not used after this.
    m_shownGroup = node;
    reloadGroups();
    return true;
}

std::shared_ptr<VLGroup> VLServerAccountController::addGroup(VLGroupWrapper *parent)
{
    Busy busy(this);
    VLXMLCreator request(200, m_transport.clientInformation());
    auto record = request.data()->setNewGroup();
    setText(*record, "title", localizedString("New Group"));
    // Without a parent the key is left out of the request.
    if (parent)
        record->setStringForKey(parent->group()->stringForKey("groupId"), "parentGroupId");
    const auto reply = send(request);
    if (!succeeded(reply))
        return nullptr;
    const auto created = reply->data()->group();
    reloadGroups();
    return created;
}

std::shared_ptr<VLGroup> VLServerAccountController::duplicateGroup(VLGroupWrapper *node)
{
    if (!node) {
        Prompt::current().beep();
        return nullptr;
    }
    Busy busy(this);
    VLXMLCreator request(200, m_transport.clientInformation());
    auto copy = std::make_shared<VLGroup>(node->group());
    copy->setStringForKey(std::string(), "groupId");
    stripClientOnlyKeys(*copy);
    // The members go by id only: the console's marks in the listed records stay here.
    for (auto &member : copy->users())
        if (member) {
            // The pointer in the copied list is replaced, and the record it pointed to is left
            // unchanged.
            auto plain = std::make_shared<VLUser>();
            plain->setStringForKey(member->stringForKey("userId"), "userId");
            member = plain;
        }
    request.data()->setGroup(copy);
    const auto reply = send(request);
    if (!succeeded(reply))
        return nullptr;
    const auto created = reply->data()->group();
    reloadGroups();
    return created;
}

// Returns how many groups went; the loop stops at the first refusal, and the tree is loaded again
// whatever the result.
int VLServerAccountController::removeGroups(const std::vector<VLGroupWrapper *> &nodes)
{
    std::vector<std::string> ids;
    for (VLGroupWrapper *node : nodes)
        if (node)
            ids.push_back(node->group()->stringForKey("groupId"));
    if (ids.empty()) {
        Prompt::current().beep();
        return 0;
    }
    QString title, message;
    if (ids.size() == 1) {
        title = localizedString("Remove Group?");
        const QString name = recordText(*nodes.front()->group(), "title");
        message = isMonitoredDirectoryGroup(nodes.front())
                      ? localizedString("Do you really want to delete the monitored group \"%1\"?\nAll contained "
                                        "users will be deleted")
                            .arg(name)
                      : localizedString("Do you really want to delete the group \"%1\"?").arg(name);
    } else {
        title = localizedString("Remove Groups?");
        message = localizedString("Do you really want to delete the selected groups?");
    }
    if (Prompt::current().alert(title, message, {localizedString("OK"), localizedString("Cancel")},
                                Prompt::Style::Warning)
        != 0)
        return 0;
    Busy busy(this);
    int removed = 0;
    for (const std::string &id : ids) {
        VLXMLCreator request(201, m_transport.clientInformation());
        request.data()->setNewGroup()->setStringForKey(id, "groupId");
        if (!succeeded(send(request)))
            break;
        ++removed;
    }
    reloadGroups();
    return removed;
}

bool VLServerAccountController::removeGroupAndUsers(VLGroupWrapper *node)
{
    if (!node) {
        Prompt::current().beep();
        return false;
    }
    // The built-in administrator and the account in use only leave the group.
    const QString self = m_transport.currentUserId();
    std::vector<uint32_t> members;
    QStringList kept;
    // Sorts the members into those to delete and those to keep. With ids 1, 4 and 9 and the
    // current user 4, only 9 is deleted, and the names of 1 and 4 appear in the question.
    for (uint32_t id : node->userIds()) {
        const QString text = QString::number(id);
        if (id == 1 || text == self) {
            const VLUserRow row = rowForUserId(text);
            // Falls back to the number when the account is not among the loaded users, so the
            // question still mentions it.
            kept.append(row ? recordText(*row->user(), "shortName") : text);
            continue;
        }
        members.push_back(id);
    }
    QString message = localizedString("Are you sure you want to delete the group \"%1\" and all users contained in "
                                      "this group? If you continue, these users will also be removed from all "
                                      "other groups.")
                          .arg(recordText(*node->group(), "title"));
    if (!kept.isEmpty())
        message += QLatin1Char('\n')
                   + localizedString("These accounts are not deleted: %1").arg(kept.join(QStringLiteral(", ")));
    if (Prompt::current().alert(localizedString("Remove Group And Users?"), message,
                                {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Warning)
        != 0)
        return false;
    Busy busy(this);
    const std::string groupId = node->group()->stringForKey("groupId");
    // The users go before the group, in a single request. If it is refused the group stays too, so
    // its membership is not lost. A group without users to delete goes straight to its own
    // request.
    if (!members.empty()) {
        VLXMLCreator request(121, m_transport.clientInformation());
        for (uint32_t id : members) {
            auto user = std::make_shared<VLUser>();
            user->setStringForKey(std::to_string(id), "userId");
            request.data()->users().push_back(user);
        }
        if (!succeeded(send(request))) {
            reloadGroups();
            return false;
        }
        const std::unordered_set<uint32_t> gone(members.begin(), members.end());
        // The deleted users are taken out of the local list directly, without a full reload. This
        // comes before reloadGroups, whose showGroup walks through this list.
        m_allUsers.erase(std::remove_if(m_allUsers.begin(), m_allUsers.end(),
                                        [&gone](const VLUserRow &row) {
                                            return gone.count(uint32_t(row->user()->int64ForKey("userId"))) != 0;
                                        }),
                         m_allUsers.end());
    }
    VLXMLCreator request(201, m_transport.clientInformation());
    request.data()->setNewGroup()->setStringForKey(groupId, "groupId");
    const bool ok = succeeded(send(request));
    reloadGroups();
    return ok;
}

// A null newParent is allowed and moves the group to the top level, which the request expresses as
// parent "0".
bool VLServerAccountController::moveGroup(VLGroupWrapper *node, VLGroupWrapper *newParent)
{
    // A group cannot go under itself or one of its descendants, as that would cut a ring off the
    // tree: if A contains B, moving A into B ends with a beep and sends nothing.
    if (!node || (newParent && node->isSelfOrAncestorOf(newParent))) {
        Prompt::current().beep();
        return false;
    }
    Busy busy(this);
    VLXMLCreator request(204, m_transport.clientInformation());
    auto record = request.data()->setNewGroup();
    record->setStringForKey(node->group()->stringForKey("groupId"), "groupId");
    record->setStringForKey(newParent ? newParent->group()->stringForKey("groupId") : std::string("0"),
                            "parentGroupId");
    const bool ok = succeeded(send(request));
    // Done after a refusal too, so the tree shows the place that the server has for the group.
    reloadGroups();
    return ok;
}

// --- Directory ---

bool VLServerAccountController::refreshUseLdapAuthentication()
{
    // Without a good reply the last known value stays and is returned, and no message appears, so
    // false can also mean that the server was not reached yet.
    VLXMLCreator request(1323, m_transport.clientInformation());
    const auto reply = send(request);
    if (reply && reply->statusCode() == 1)
        m_useLdapAuthentication = reply->data()->boolForKey("ldapAuthEnabled");
    return m_useLdapAuthentication;
}

VLServerAccountController::DirectoryOptions VLServerAccountController::loadDirectoryOptions()
{
    DirectoryOptions options;
    refreshUseLdapAuthentication();
    options.useLdapAuthentication = m_useLdapAuthentication;
    VLXMLCreator request(1324, m_transport.clientInformation());
    const auto reply = send(request);
    if (reply && reply->statusCode() == 1) {
        const int minutes = reply->data()->intForKey("ldapSyncTimer");
        // Accepts 0 to 1439; anything else becomes -1, which stands for no value. So 90 stays 90,
        // while 1440 and -5 both turn into -1.
        options.syncMinutes = minutes >= 0 && minutes < 1440 ? minutes : -1;
        options.allowNonLdapUsers = reply->data()->intForKey("nonLdapAuthEnabled") != 0;
    }
    return options;
}

// Sends the options but leaves m_useLdapAuthentication alone; the callers set it once this has
// returned true.
bool VLServerAccountController::saveDirectoryOptions(const DirectoryOptions &options)
{
    Busy busy(this);
    VLXMLCreator request(1325, m_transport.clientInformation());
    VLData &data = *request.data();
    data.setIntForKey(options.useLdapAuthentication ? 1 : 0, "ldapAuthEnabled");
    data.setIntForKey(options.allowNonLdapUsers ? 1 : 0, "nonLdapAuthEnabled");
    // With authentication off the timer is sent as -1, whatever the options hold. With it on, 90
    // goes out as 90, 2000 is cut to 1439, and a negative value stays -1.
    const int minutes = options.useLdapAuthentication && options.syncMinutes >= 0
                            ? std::clamp(options.syncMinutes, 0, 1439)
                            : -1;
    data.setIntForKey(minutes, "ldapSyncTimer");
    return succeeded(send(request));
}

bool VLServerAccountController::setUseLdapAuthentication(bool on, DirectoryOptions options)
{
    // Tests the loaded list, so reloadDomains has to run before authentication can be switched on.
    if (on && m_domains.empty()) {
        Prompt::current().alert(localizedString("Error"),
                                localizedString("You must configure at least one domain in order to use LDAP "
                                                "Authentication"),
                                {localizedString("OK")}, Prompt::Style::Warning);
        return false;
    }
    const QString question
        = on ? localizedString("LDAP authentication will validate user credentials against the configured LDAP "
                               "domain directories. Would you like to continue?")
             : localizedString("Disabling LDAP authentication will validate user credentials against the "
                               "Typarium Server database. Would you like to continue?");
    if (Prompt::current().alert(localizedString("Warning"), question,
                                {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Informational)
        != 0)
        return false;
    options.useLdapAuthentication = on;
    if (!saveDirectoryOptions(options))
        return false;
    // Changed only after the server has accepted, because group icons, password fields and
    // monitored groups are judged by this flag.
    m_useLdapAuthentication = on;
    return true;
}

bool VLServerAccountController::reloadDomains()
{
    m_domains.clear();
    VLXMLCreator request(1328, m_transport.clientInformation());
    const auto reply = send(request);
    const bool ok = succeeded(reply);
    if (ok)
        for (const auto &record : reply->data()->mapObjects())
            if (record)
                m_domains.push_back(record);
    // Other methods address a domain by its position in this sorted list, so an index is good only
    // until the list is next loaded or saved.
    std::stable_sort(m_domains.begin(), m_domains.end(),
                     [](const auto &a, const auto &b) { return compareRecordTexts(*a, *b, "domain") < 0; });
    return ok;
}

VLServerAccountController::DomainForm VLServerAccountController::formForDomain(const VLMapObject *record) const
{
    DomainForm form;
    // No record means a new domain, and the form keeps its defaults.
    if (!record)
        return form;
    form.domain = recordText(*record, "domain");
    form.useSSL = record->boolForKey("useSSL");
    form.port = record->intForKey("serverPort");
    form.username = QString::fromUtf8(DecryptString(record->stringForKey("loginUsername"), m_directoryKey));
    // The form learns that there is a password but not what it is; saveDomain uses this to decide
    // whether the stored one is kept.
    form.hasStoredPassword = !record->stringForKey("loginPassword").empty();
    // Anonymous access is not stored as such but concluded: it needs both the user name and the
    // password to be missing.
    form.anonymous = form.username.isEmpty() && !form.hasStoredPassword;
    form.baseSearchDN = recordText(*record, "baseSearchDN");
    // With no port stored the usual LDAP ports are put in, 636 with SSL and 389 without.
    if (form.port <= 0)
        form.port = form.useSSL ? 636 : 389;
    return form;
}

bool VLServerAccountController::isIPv4OrIPv6Address(const QString &text)
{
    QHostAddress address;
    // The parse succeeds for a literal address and fails for a host name, so no name lookup takes
    // place.
    return address.setAddress(text.trimmed());
}

// An empty result means that the form can be saved; otherwise it is the message for the first
// problem found. The entry at selectedIndex is left out of the duplicate test, so a domain can be
// saved under its own name; -1 compares with the whole list.
QString VLServerAccountController::validateDomain(const DomainForm &form, int selectedIndex) const
{
    const QString domain = form.domain.trimmed();
    if (domain.isEmpty())
        return localizedString("A Domain Name must be defined in order to save a domain configuration.");
    if (isIPv4OrIPv6Address(domain))
        return localizedString("A Domain Name must be defined. IPv4 and IPv6 adresses are not allowed.");
    // Host names do not differ by letter case.
    for (size_t i = 0; i < m_domains.size(); ++i)
        if (int(i) != selectedIndex
            && recordText(*m_domains[i], "domain").trimmed().compare(domain, Qt::CaseInsensitive) == 0)
            return localizedString("The Domain is already configured.");
    if (form.baseSearchDN.trimmed().isEmpty())
        return localizedString("A Search Base Suffix must be defined in order to save a domain configuration.");
    return {};
}

// The request carries the full list of domains, not just the edited one, because a domain is
// removed by leaving it out, as removeDomain does.
bool VLServerAccountController::saveDomain(const DomainForm &form, int selectedIndex)
{
    const QString problem = validateDomain(form, selectedIndex);
    if (!problem.isEmpty()) {
        Prompt::current().alert(localizedString("Error"), problem, {localizedString("OK")}, Prompt::Style::Warning);
        return false;
    }
    Busy busy(this);
    VLXMLCreator request(1329, m_transport.clientInformation());
    // Shares its record with the request, so the values set below go out with it. The records in
    // m_domains are only copied, and a refused save leaves them as they were.
    std::shared_ptr<VLMapObject> edited;
    for (size_t i = 0; i < m_domains.size(); ++i) {
        auto copy = std::make_shared<VLMapObject>(*m_domains[i]);
        if (int(i) == selectedIndex)
            edited = copy;
        request.data()->mapObjects().push_back(copy);
    }
    // An index that matches no entry, such as -1, adds a new domain at the end.
    if (!edited) {
        edited = std::make_shared<VLMapObject>();
        request.data()->mapObjects().push_back(edited);
    }
    setText(*edited, "domain", form.domain.trimmed());
    edited->setIntForKey(form.useSSL ? 1 : 0, "useSSL");
    edited->setIntForKey(form.port, "serverPort");
    edited->setStringForKey(EncryptString(form.anonymous ? std::string() : text(form.username), m_directoryKey),
                            "loginUsername");
    // Three cases: anonymous access clears the password; a typed one, a new domain or one without
    // a stored password takes the text of the form in encrypted form; otherwise the value stays as
    // copied.
    if (form.anonymous)
        edited->setStringForKey(std::string(), "loginPassword");
    else if (form.passwordEdited || !form.hasStoredPassword || selectedIndex < 0)
        edited->setStringForKey(EncryptString(text(form.password), m_directoryKey), "loginPassword");
    // Untouched: the copy of the stored record already carries the server's value.
    setText(*edited, "baseSearchDN", form.baseSearchDN.trimmed());
    const auto reply = send(request);
    if (!succeeded(reply))
        return false;
    // The reply holds the saved list, so it is taken from there without another request.
    m_domains.clear();
    for (const auto &record : reply->data()->mapObjects())
        if (record)
            m_domains.push_back(record);
    std::stable_sort(m_domains.begin(), m_domains.end(),
                     [](const auto &a, const auto &b) { return compareRecordTexts(*a, *b, "domain") < 0; });
    return true;
}

// Asks up to two questions, then sends the list without the chosen entry. Removing the last domain
// while directory authentication is on also switches that authentication off.
bool VLServerAccountController::removeDomain(int index)
{
    if (index < 0 || index >= int(m_domains.size())) {
        Prompt::current().beep();
        return false;
    }
    // The last domain of a server that checks passwords against the directory would leave
    // nobody able to log in: directory authentication goes off first, or the domain stays.
    if (m_domains.size() == 1 && m_useLdapAuthentication) {
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("Removing all domains while LDAP authentication is active would keep every directory "
                            "user from logging in. Disable LDAP authentication to remove this domain."),
            {localizedString("Disable LDAP Authentication"), localizedString("Cancel")}, Prompt::Style::Warning);
        if (answer != 0)
            return false;
    }
    const QString name = recordText(*m_domains[size_t(index)], "domain");
    // Cancel comes first here, so 1 is the answer that removes.
    if (Prompt::current().alert(localizedString("Warning"),
                                localizedString("Are you sure you want to remove the domain '%1'?").arg(name),
                                {localizedString("Cancel"), localizedString("Remove")}, Prompt::Style::Warning)
        != 1)
        return false;
    // Switched off only after both questions are answered, so cancelling the second one leaves the
    // server unchanged. If the server refuses this step, the domain stays as well.
    if (m_domains.size() == 1 && m_useLdapAuthentication) {
        DirectoryOptions off;
        off.useLdapAuthentication = false;
        if (!saveDirectoryOptions(off)) {
            Prompt::current().beep();
            return false;
        }
        // Follows the server at once, so the flag is right even if the removal below fails.
        m_useLdapAuthentication = false;
    }
    Busy busy(this);
    VLXMLCreator request(1329, m_transport.clientInformation());
    for (size_t i = 0; i < m_domains.size(); ++i)
        if (int(i) != index)
            request.data()->mapObjects().push_back(std::make_shared<VLMapObject>(*m_domains[i]));
    const auto reply = send(request);
    if (!succeeded(reply))
        return false;
    m_domains.clear();
    for (const auto &record : reply->data()->mapObjects())
        if (record)
            m_domains.push_back(record);
    return true;
}

// Works from the form, so the search bases can be fetched before the domain is saved. The login is
// not part of the request.
QStringList VLServerAccountController::fetchSearchBases(const DomainForm &form)
{
    if (form.domain.trimmed().isEmpty()) {
        Prompt::current().beep();
        return {};
    }
    Busy busy(this);
    VLXMLCreator request(1310, m_transport.clientInformation());
    VLData &data = *request.data();
    // The typed domain serves both as the server to ask and as the domain itself.
    setText(data, "serverName", form.domain.trimmed());
    setText(data, "domain", form.domain.trimmed());
    data.setIntForKey(form.useSSL ? 1 : 0, "useSSL");
    data.setIntForKey(form.port, "serverPort");
    const auto reply = send(request);
    if (!succeeded(reply))
        return {};
    // The reply is one text with semicolons between the entries: "dc=a;dc=b" gives two, and empty
    // pieces are dropped.
    return recordText(*reply->data(), "baseSearchDN").split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool VLServerAccountController::synchronizeWithDirectory()
{
    if (Prompt::current().alert(localizedString("Information"),
                                localizedString("Typarium Server is about to synchronize data with the configured "
                                                "LDAP providers. Do you wish to continue?"),
                                {localizedString("Continue"), localizedString("Cancel")},
                                Prompt::Style::Informational)
        != 0)
        return false;
    // The server may take long: the window waits under a sheet, which stays up while a
    // failure is told.
    emit progressSheetStarted(localizedString("Synchronizing data..."));
    VLXMLCreator request(1326, m_transport.clientInformation());
    // The result is kept until the sheet has been ended; returning from here would leave it
    // standing. Users and groups are not loaded again, so a caller who wants to show the outcome
    // has to do that.
    const bool synchronized = succeeded(send(request));
    emit progressSheetEnded();
    return synchronized;
}
