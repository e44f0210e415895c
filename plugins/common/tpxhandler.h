#pragma once

#include "tpxprotocol.h"

#include <memory>
#include <string>

namespace TpxProtocol {

// The protocol's namespace of requests and replies.
inline constexpr const char *kNamespace = "https://www.velmora.com/schema/TpxPluginCommunication_1.0";

class HandlerInternal;

// The namespaced XML form of the requests and replies: requests are written as documents,
// replies are validated against the schema given as text before they are read.
class Handler
{
public:
    // Throws Korvel::Exception when the schema cannot be loaded.
    explicit Handler(const std::string &schema);
    ~Handler();
    Handler(const Handler &) = delete;
    Handler &operator=(const Handler &) = delete;

    std::string createFontRequest(const FontRequest &request) const;
    std::string createShowRequest(const ShowRequest &request) const;
    std::string createBuyRequest(const BuyRequest &request) const;
    std::string createActivationRequest(const ActivationRequest &request) const;
    // Throws Korvel::Exception for text that is no reply, std::runtime_error for one the
    // schema rejects (its messages are written to standard error).
    ReplyContainer parseReply(const std::string &text) const;

private:
    std::unique_ptr<HandlerInternal> m_internal;
};

} // namespace TpxProtocol
