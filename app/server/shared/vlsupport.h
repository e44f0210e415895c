#pragma once
// Small pieces beneath the font-server records: text conversions, the records' lock,
// the local host facts, the limits every reply is held to, and the one checked type for
// names from a server that end up in a path.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <pthread.h>
#include <string>

struct _xmlNode;

std::string IntToStr(int value);
int32_t StrToInt(const std::string &text);
int64_t StrToInt64(const std::string &text);
bool StrToBool(const std::string &text);
// Single quotes doubled; the caller puts the text inside a quoted SQL literal.
std::string sqlValueForString(const std::string &text);

class Mutex
{
public:
    Mutex() { pthread_mutex_init(&m_mutex, nullptr); }
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;
    ~Mutex() { pthread_mutex_destroy(&m_mutex); }
    void Lock() const { pthread_mutex_lock(&m_mutex); }
    void Unlock() const { pthread_mutex_unlock(&m_mutex); }

private:
    mutable pthread_mutex_t m_mutex;
};

class Lock
{
public:
    explicit Lock(const Mutex &mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock() { m_mutex.Unlock(); }

private:
    const Mutex &m_mutex;
};

class Utility
{
public:
    static void ResolveLocal();
    static std::string GetLocalHostname();
    static std::string GetLocalAddress();
    static std::string GetLocalAddress6();
};

// Writes an XML-valued record entry under parent as a child named by the key. The text is
// read without entities, DTD or network; text that is not well-formed adds nothing.
void CopyStringToXmlNode(_xmlNode *parent, const std::string &key, const std::string &xml);

// What a reply may cost us at most.
namespace VLLimits {
constexpr size_t kMaxMessageBytes = 256u * 1024 * 1024;   // one message after inflation
constexpr size_t kMaxPendingBytes = kMaxMessageBytes;    // received before the separator
constexpr int kMaxElementDepth = 48;
constexpr size_t kMaxValueBytes = 16u * 1024 * 1024;     // one value's text
constexpr size_t kMaxListItems = 2'000'000;               // items of one list element
constexpr uint64_t kMaxFileBytes = 2ull * 1024 * 1024 * 1024; // a downloaded font file
constexpr uint32_t kMaxPreviewBytes = 32u * 1024 * 1024;  // a rendered preview image
} // namespace VLLimits

// A name from a server (a file name, a database identifier) that may become exactly one
// component of a local path: not empty, not "." or "..", no slash, no NUL, valid length.
class PathComponent
{
public:
    static std::optional<PathComponent> fromString(const std::string &text);
    const std::string &str() const { return m_text; }

private:
    explicit PathComponent(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

// The text of a message with the values of secret keys replaced, for the protocol log.
std::string maskSecretsInXml(const std::string &xml);
