#include "configuration.h"

#include "korvel.h"

#include <sstream>

namespace Korvel {

namespace {

template<typename T>
bool streamParse(const std::string &text, T &value)
{
    std::istringstream stream(text);
    T read{};
    stream >> read;
    if (stream.fail() || stream.bad())
        return false;
    value = read;
    return true;
}

} // namespace

Configuration::ConfigCategory::~ConfigCategory()
{
    for (auto &child : children)
        delete child.second;
}

Configuration::ConfigNode *Configuration::ConfigCategory::clone() const
{
    auto *copy = new ConfigCategory(inherit);
    for (const auto &child : children)
        copy->children.insert({child.first, child.second->clone()});
    return copy;
}

Configuration::Configuration(ConfigCategory *category, bool copy) : m_ownsTree(copy)
{
    if (copy)
        m_root = category ? static_cast<ConfigCategory *>(category->clone()) : nullptr;
    else
        m_root = category;
}

Configuration::~Configuration()
{
    if (m_ownsTree)
        delete m_root;
}

void Configuration::splitName(const std::string &name, std::string &parent, std::string &leaf)
{
    const std::string::size_type dot = name.rfind('.');
    parent = dot == std::string::npos ? std::string() : name.substr(0, dot);
    leaf = dot == std::string::npos ? name : name.substr(dot + 1);
}

Configuration::ConfigNode *Configuration::findNode(ConfigNode *start, const std::string &path, bool inherit) const
{
    if (path.empty())
        return start;
    std::vector<ConfigCategory *> stack;
    ConfigNode *current = start;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type dot = path.find('.', begin);
        const std::string segment = path.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        if (!current || current->isLeaf())
            return nullptr;
        stack.push_back(static_cast<ConfigCategory *>(current));
        auto found = stack.back()->children.find(segment);
        while (inherit && found == stack.back()->children.end() && stack.back()->inherit) {
            stack.pop_back();
            if (stack.empty())
                return nullptr;
            found = stack.back()->children.find(segment);
        }
        if (found == stack.back()->children.end())
            return nullptr;
        current = found->second;
        if (dot == std::string::npos)
            return current;
        begin = dot + 1;
    }
}

Configuration::ConfigProperty *Configuration::findProperty(const std::string &path) const
{
    ConfigNode *node = findNode(m_root, path, true);
    return node && node->isLeaf() ? static_cast<ConfigProperty *>(node) : nullptr;
}

Configuration::ConfigCategory *Configuration::findCategory(const std::string &path) const
{
    ConfigNode *node = findNode(m_root, path, false);
    return node && !node->isLeaf() ? static_cast<ConfigCategory *>(node) : nullptr;
}

bool Configuration::addCategory(const std::string &name, bool inherit, bool createParents)
{
    if (name.empty()) {
        std::lock_guard guard(m_mutex);
        if (m_root)
            return true;
        if (!m_ownsTree)
            return false;
        m_root = new ConfigCategory(inherit);
        return true;
    }
    std::string parentPath, leaf;
    splitName(name, parentPath, leaf);
    if (createParents && !addCategory(parentPath, false, true))
        return false;
    std::lock_guard guard(m_mutex);
    ConfigCategory *parent = findCategory(parentPath);
    if (!parent)
        return false;
    const auto found = parent->children.find(leaf);
    if (found != parent->children.end())
        return !found->second->isLeaf();
    parent->children[leaf] = new ConfigCategory(inherit);
    return true;
}

bool Configuration::setValues(const std::string &name, const std::vector<std::string> &values, bool createCategories)
{
    std::string parentPath, leaf;
    splitName(name, parentPath, leaf);
    if (createCategories && !addCategory(parentPath, true, true))
        return false;
    std::lock_guard guard(m_mutex);
    ConfigCategory *parent = findCategory(parentPath);
    if (!parent)
        return false;
    const auto found = parent->children.find(leaf);
    if (found == parent->children.end()) {
        auto *property = new ConfigProperty;
        property->values = values;
        parent->children[leaf] = property;
        return true;
    }
    if (!found->second->isLeaf())
        return false;
    if (values.empty()) {
        ConfigNode *node = found->second;
        parent->children.erase(found);
        delete node;
    } else {
        static_cast<ConfigProperty *>(found->second)->values = values;
    }
    return true;
}

bool Configuration::setValue(const std::string &name, const std::string &value, bool createCategories)
{
    return setValues(name, {value}, createCategories);
}

void Configuration::removeNode(const std::string &name)
{
    std::lock_guard guard(m_mutex);
    std::string parentPath, leaf;
    splitName(name, parentPath, leaf);
    if (parentPath.empty() || leaf.empty())
        return;
    ConfigCategory *parent = findCategory(parentPath);
    if (!parent)
        return;
    const auto found = parent->children.find(leaf);
    if (found == parent->children.end())
        return;
    ConfigNode *node = found->second;
    parent->children.erase(found);
    delete node;
}

const std::string &Configuration::getString(const std::string &name, const std::string &defaultValue) const
{
    return getStringAt(name, 0, defaultValue);
}

const std::string &Configuration::getStringAt(const std::string &name, unsigned index,
                                              const std::string &defaultValue) const
{
    std::lock_guard guard(m_mutex);
    const ConfigProperty *property = findProperty(name);
    return property && index < property->values.size() ? property->values[index] : defaultValue;
}

bool Configuration::getBoolean(const std::string &name, bool defaultValue) const
{
    return getBooleanAt(name, 0, defaultValue);
}

bool Configuration::getBooleanAt(const std::string &name, unsigned index, bool defaultValue) const
{
    bool ok = false;
    const bool value = safeParseBool(getStringAt(name, index, std::string()), ok);
    return ok ? value : defaultValue;
}

int32_t Configuration::getInteger(const std::string &name, int32_t defaultValue) const
{
    return getIntegerAt(name, 0, defaultValue);
}

int32_t Configuration::getIntegerAt(const std::string &name, unsigned index, int32_t defaultValue) const
{
    int32_t value = defaultValue;
    return streamParse(getStringAt(name, index, std::string()), value) ? value : defaultValue;
}

int64_t Configuration::getLargeInteger(const std::string &name, int64_t defaultValue) const
{
    return getLargeIntegerAt(name, 0, defaultValue);
}

int64_t Configuration::getLargeIntegerAt(const std::string &name, unsigned index, int64_t defaultValue) const
{
    int64_t value = defaultValue;
    return streamParse(getStringAt(name, index, std::string()), value) ? value : defaultValue;
}

double Configuration::getReal(const std::string &name, const double &defaultValue) const
{
    return getRealAt(name, 0, defaultValue);
}

double Configuration::getRealAt(const std::string &name, unsigned index, const double &defaultValue) const
{
    double value = defaultValue;
    return streamParse(getStringAt(name, index, std::string()), value) ? value : defaultValue;
}

size_t Configuration::getValueCount(const std::string &name) const
{
    return getValueList(name).size();
}

const std::vector<std::string> &Configuration::getValueList(const std::string &name) const
{
    static const std::vector<std::string> empty;
    std::lock_guard guard(m_mutex);
    const ConfigProperty *property = findProperty(name);
    return property ? property->values : empty;
}

std::unique_ptr<Configuration> Configuration::getCategory(const std::string &name, bool copy) const
{
    ConfigCategory *category = nullptr;
    {
        std::lock_guard guard(m_mutex);
        category = findCategory(name);
    }
    return std::make_unique<Configuration>(category, copy);
}

std::vector<std::string> Configuration::childNames(const std::string &name, bool leaves) const
{
    std::lock_guard guard(m_mutex);
    std::vector<std::string> names;
    if (const ConfigCategory *category = findCategory(name))
        for (const auto &child : category->children)
            if (child.second->isLeaf() == leaves)
                names.push_back(child.first);
    return names;
}

std::vector<std::string> Configuration::getSubProperties(const std::string &name) const
{
    return childNames(name, true);
}

std::vector<std::string> Configuration::getSubCategories(const std::string &name) const
{
    return childNames(name, false);
}

} // namespace Korvel
