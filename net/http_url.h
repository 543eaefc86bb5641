// URLs as libcurl's URL parser reads them: where a server sends a client
// next (a page link, a redirect's Location) is resolved and compared with
// the server a secret was meant for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvora::net {

// Scheme, host and port of a URL; the port filled in from the scheme when
// the URL gives none, the scheme and host in lower case.
struct UrlOrigin {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const UrlOrigin&) const = default;
    // "https://db.satnogs.org", with ":port" when it is not the scheme's own.
    std::string Text() const;
};

// The origin of an absolute http:// or https:// URL; nullopt for anything else.
std::optional<UrlOrigin> OriginOf(std::string_view url);

// reference (absolute, or relative such as "/api/telemetry/?cursor=x")
// resolved against base, as a browser would; nullopt when it cannot be read.
std::optional<std::string> ResolveUrl(std::string_view base, std::string_view reference);

// text with every byte but the unreserved ones %-encoded, for a query value.
std::string QueryEscape(std::string_view text);

} // namespace zelvora::net
