/*
 * Applies the common options to a curl handle the caller owns, then adds the proxy, whose UTF-8
 * strings are placed in the caller's text.
 */
#include "foundation/CurlSetUp.h"

void CurlSetUpTransfer(CURL* curl, const CProxySettings& proxy, CCurlProxyText& text)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    if (proxy.use && !proxy.server.isEmpty()) {
        text.server = proxy.server.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, text.server.constData());
        // A port of 0 or less sets nothing, leaving a port within the server string, or libcurl's
        // default, in force.
        if (proxy.port > 0)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        if (proxy.auth) {
            text.account = proxy.account.toUtf8();
            text.password = proxy.password.toUtf8();
            // Separate options let the account contain a colon.
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, text.account.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, text.password.constData());
        }
    }
}
