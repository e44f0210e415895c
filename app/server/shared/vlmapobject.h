#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A record of the font-server protocol: a string map read under the record's lock.
class VLMapObject
{
public:
    VLMapObject() = default;
    VLMapObject(const VLMapObject &other) : m_values(other.values()) {}
    VLMapObject &operator=(const VLMapObject &) = delete;
    virtual ~VLMapObject() = default;

    void setValueForKey(const std::string &key, const std::string &value)
    {
        std::lock_guard guard(m_lock);
        m_values[key] = value;
    }
    bool containsValueForKey(const std::string &key) const
    {
        std::lock_guard guard(m_lock);
        return m_values.count(key) != 0;
    }
    // The empty text when the record lacks the key.
    std::string stringForKey(const std::string &key) const
    {
        std::lock_guard guard(m_lock);
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::string() : it->second;
    }
    // The value as a signed 32-bit decimal number; 0 when missing or not a number.
    int32_t intForKey(const std::string &key) const
    {
        const std::string text = stringForKey(key);
        if (text.empty())
            return 0;
        char *end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        return static_cast<int32_t>(value);
    }
    std::map<std::string, std::string> values() const
    {
        std::lock_guard guard(m_lock);
        return m_values;
    }

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_values;
};

// A face of a server's container record.
class VLFontInfo : public VLMapObject
{
};

// A server's container record with its face records.
class VLContainer : public VLMapObject
{
public:
    std::vector<std::shared_ptr<VLFontInfo>> &fontInfos() { return m_fontInfos; }
    const std::vector<std::shared_ptr<VLFontInfo>> &fontInfos() const { return m_fontInfos; }

private:
    std::vector<std::shared_ptr<VLFontInfo>> m_fontInfos;
};

// Carries one container record or one face record between the server library and the model.
class VLWrapper
{
public:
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
    const std::shared_ptr<VLContainer> &container() const { return m_container; }
    const std::shared_ptr<VLFontInfo> &fontInfo() const { return m_fontInfo; }

private:
    std::shared_ptr<VLContainer> m_container;
    std::shared_ptr<VLFontInfo> m_fontInfo;
};
