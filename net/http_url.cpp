/*
 * Wraps libcurl's URL API to read a URL's origin, resolve a reference against a base and %-encode
 * query text. Each function makes its own CURLU handle, held by a unique_ptr so every early return
 * frees it. Text libcurl hands back is copied into a std::string before curl_free.
 */
#include "net/http_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace zelvora::net {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Gives nullopt both when libcurl reports an error and when it returns no text, so an absent part
// reads the same as a failed one.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string UrlOrigin::Text() const {
    const bool ownPort = (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
    return scheme + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
           (ownPort ? std::string() : ":" + std::to_string(port));
}

std::optional<UrlOrigin> OriginOf(std::string_view url) {
    UrlHandle handle(curl_url());
    if (!handle) return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto scheme = Part(handle.get(), CURLUPART_SCHEME);
    const auto host = Part(handle.get(), CURLUPART_HOST);
    const auto port = Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    // Port 0 is a placeholder until the text below is parsed. Lower-casing makes operator== ignore
    // case in scheme and host.
    UrlOrigin origin{Lower(*scheme), Lower(*host), 0};
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    // An IPv6 host comes back in brackets.
    if (origin.host.size() >= 2 && origin.host.front() == '[' && origin.host.back() == ']')
        origin.host = origin.host.substr(1, origin.host.size() - 2);
    try {
        origin.port = std::stoi(*port);
    } catch (...) {
        return std::nullopt;
    }
    return origin;
}

std::optional<std::string> ResolveUrl(std::string_view base, std::string_view reference) {
    UrlHandle handle(curl_url());
    if (!handle) return std::nullopt;
    const std::string baseText(base), referenceText(reference);
    // Setting a URL on a handle that holds one resolves it as a relative reference.
    if (curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, referenceText.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return Part(handle.get(), CURLUPART_URL);
}

std::string QueryEscape(std::string_view text) {
    // libcurl ignores the handle here (7.82 on).
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr) return {};
    std::string value(escaped);
    curl_free(escaped);
    return value;
}

} // namespace zelvora::net
