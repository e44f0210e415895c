/*
 * Converts record text to and from numbers, flags and SQL text, caches the local host's name and
 * addresses, and checks or masks text bound for XML, paths and the log. The host getters share one
 * locked cache that the first call fills. The other functions keep no state and report bad input
 * through their result, such as 0, an empty optional or an unchanged node.
 */
#include "server/shared/vlsupport.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <netdb.h>
#include <unistd.h>

std::string IntToStr(int value)
{
    return std::to_string(value);
}

// Text without a leading number gives 0, and whatever follows the digits is ignored: "12abc" gives
// 12.
int32_t StrToInt(const std::string &text)
{
    // As atoi reads: leading blanks and a sign, then digits; the C library's overflow
    // behaviour is undefined, so clamp like strtol.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Matters where long has 64 bits: "3000000000" fits it and is cut to 2147483647 here. With a
    // 32-bit long, strtol has already clamped.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

int64_t StrToInt64(const std::string &text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool StrToBool(const std::string &text)
{
    // Looks at the first character only: "1" and "25" are true, while "0", "01", "-1", " 1" and
    // "true" are false.
    return !text.empty() && text[0] >= '1' && text[0] <= '9';
}

std::string sqlValueForString(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result;
}

namespace {
// Guards the four variables below.
std::mutex g_localLock;
std::string g_hostName;
std::string g_address4;
std::string g_address6;
// Set even when a lookup fails, so the getters do not repeat a slow lookup each time; calling
// ResolveLocal again does retry.
bool g_resolved = false;

std::string firstAddress(const std::string &host, int family)
{
    addrinfo hints{};
    hints.ai_family = family;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    // The casts hold because the hints restrict the results to this family.
    const void *address = family == AF_INET
        ? static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(result->ai_addr)->sin_addr)
        : static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(result->ai_addr)->sin6_addr);
    std::string out;
    if (inet_ntop(family, address, text, sizeof text))
        out = text;
    freeaddrinfo(result);
    return out;
}
} // namespace

void Utility::ResolveLocal()
{
    char name[256] = {};
    // The last byte stays zero, since a truncated name may come back without a terminator.
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = 0;
    const std::string host = name;
    // Looked up before the lock is taken: name resolution can block, and the getters would wait
    // behind it.
    const std::string v4 = host.empty() ? std::string() : firstAddress(host, AF_INET);
    const std::string v6 = host.empty() ? std::string() : firstAddress(host, AF_INET6);
    std::lock_guard guard(g_localLock);
    g_hostName = host;
    // A failed resolution keeps what was known.
    if (!v4.empty())
        g_address4 = v4;
    if (!v6.empty())
        g_address6 = v6;
    g_resolved = true;
}

static void resolveOnce()
{
    bool resolved;
    {
        // The lock is dropped before ResolveLocal, which takes it itself. Two first callers may
        // thus both resolve, at the cost of a repeated lookup.
        std::lock_guard guard(g_localLock);
        resolved = g_resolved;
    }
    if (!resolved)
        Utility::ResolveLocal();
}

std::string Utility::GetLocalHostname()
{
    resolveOnce();
    std::lock_guard guard(g_localLock);
    // The copy is made while the guard still holds the lock.
    return g_hostName;
}

std::string Utility::GetLocalAddress()
{
    resolveOnce();
    std::lock_guard guard(g_localLock);
    return g_address4;
}

std::string Utility::GetLocalAddress6()
{
    resolveOnce();
    std::lock_guard guard(g_localLock);
    return g_address6;
}

void CopyStringToXmlNode(xmlNode *parent, const std::string &key, const std::string &xml)
{
    // The size limit also keeps the cast to int below in range.
    if (!parent || key.empty() || xml.empty() || xml.size() > VLLimits::kMaxMessageBytes)
        return;
    xmlDoc *doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return;
    xmlNode *root = xmlDocGetRootElement(doc);
    // A document type brings entities we never expand; such a value is left out.
    if (!root || xmlGetIntSubset(doc)) {
        xmlFreeDoc(doc);
        return;
    }
    xmlNode *child = xmlNewChild(parent, nullptr, BAD_CAST key.c_str(), nullptr);
    if (child) {
        // A deep copy made for the target document, because the parsed one is freed below. If
        // copying fails, the named child stays, empty.
        if (xmlNode *copy = xmlDocCopyNode(root, parent->doc, 1))
            xmlAddChild(child, copy);
    }
    xmlFreeDoc(doc);
}

std::optional<PathComponent> PathComponent::fromString(const std::string &text)
{
    if (text.empty() || text.size() > 255 || text == "." || text == "..")
        return std::nullopt;
    // A std::string can hold a NUL, at which a C path would end early.
    for (const char c : text)
        if (c == '/' || c == '\0')
            return std::nullopt;
    return PathComponent(text);
}

std::string maskSecretsInXml(const std::string &xml)
{
    static const char *const secrets[]
        = {"password", "currentPassword", "encryptedPassword", "SMTP_PASSWORD", "sessionId",
           "loginPassword"};
    std::string out = xml;
    for (const char *name : secrets) {
        const std::string open = std::string("<") + name + ">";
        const std::string close = std::string("</") + name + ">";
        size_t from = 0;
        while ((from = out.find(open, from)) != std::string::npos) {
            const size_t start = from + open.size();
            const size_t end = out.find(close, start);
            if (end == std::string::npos) {
                out.replace(start, std::string::npos, "********");
                break;
            }
            // The mask has a fixed length, so the log does not show how long the value was.
            out.replace(start, end - start, "********");
            // The 8 is the length of the mask; change both together.
            from = start + 8 + close.size();
        }
    }
    return out;
}
