#pragma once

#include "hashmap.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A tree of named categories whose leaves are properties holding ordered text values. Paths
// join names with "."; a category created inheriting takes the properties it lacks from the
// categories above it.
namespace Korvel {

class Configuration
{
public:
    class ConfigNode
    {
    public:
        virtual ~ConfigNode() = default;
        virtual bool isLeaf() const = 0;
        virtual ConfigNode *clone() const = 0;
    };

    class ConfigCategory : public ConfigNode
    {
    public:
        explicit ConfigCategory(bool inherit) : inherit(inherit) {}
        ~ConfigCategory() override;
        bool isLeaf() const override { return false; }
        ConfigNode *clone() const override;

        hash_map<std::string, ConfigNode *> children;
        const bool inherit;
    };

    class ConfigProperty : public ConfigNode
    {
    public:
        bool isLeaf() const override { return true; }
        ConfigNode *clone() const override { return new ConfigProperty(*this); }

        std::vector<std::string> values;
    };

    Configuration() = default;
    // copy: the store owns a deep copy of the category; otherwise it is a view on it, which
    // must not outlive the category.
    Configuration(ConfigCategory *category, bool copy);
    ~Configuration();
    Configuration(const Configuration &) = delete;
    Configuration &operator=(const Configuration &) = delete;

    bool addCategory(const std::string &name, bool inherit, bool createParents);
    // An empty list removes an existing property (and makes a missing one without values).
    bool setValues(const std::string &name, const std::vector<std::string> &values, bool createCategories);
    bool setValue(const std::string &name, const std::string &value, bool createCategories);
    // Nodes directly below the root stay.
    void removeNode(const std::string &name);

    const std::string &getString(const std::string &name, const std::string &defaultValue) const;
    const std::string &getStringAt(const std::string &name, unsigned index, const std::string &defaultValue) const;
    bool getBoolean(const std::string &name, bool defaultValue) const;
    bool getBooleanAt(const std::string &name, unsigned index, bool defaultValue) const;
    int32_t getInteger(const std::string &name, int32_t defaultValue) const;
    int32_t getIntegerAt(const std::string &name, unsigned index, int32_t defaultValue) const;
    int64_t getLargeInteger(const std::string &name, int64_t defaultValue) const;
    int64_t getLargeIntegerAt(const std::string &name, unsigned index, int64_t defaultValue) const;
    double getReal(const std::string &name, const double &defaultValue) const;
    double getRealAt(const std::string &name, unsigned index, const double &defaultValue) const;
    size_t getValueCount(const std::string &name) const;
    const std::vector<std::string> &getValueList(const std::string &name) const;
    // A new store over the category at the path (empty when there is none).
    std::unique_ptr<Configuration> getCategory(const std::string &name, bool copy) const;
    std::vector<std::string> getSubProperties(const std::string &name) const;
    std::vector<std::string> getSubCategories(const std::string &name) const;

private:
    static void splitName(const std::string &name, std::string &parent, std::string &leaf);
    ConfigNode *findNode(ConfigNode *start, const std::string &path, bool inherit) const;
    ConfigProperty *findProperty(const std::string &path) const;
    ConfigCategory *findCategory(const std::string &path) const;
    std::vector<std::string> childNames(const std::string &name, bool leaves) const;

    ConfigCategory *m_root = nullptr;
    bool m_ownsTree = true;
    mutable std::mutex m_mutex;
};

} // namespace Korvel
