/*
 * Runs one libcurl transfer on the calling thread and gathers its outcome in a CHttpReply. HttpGet
 * sets up a fresh handle; while curl_easy_perform runs, libcurl calls back into the header, body
 * and progress functions, which share one HttpGetState on HttpGet's stack. The body and progress
 * functions can stop the transfer through their return value, and HttpGet turns the final result
 * code into transferred or error.
 */
#include "foundation/HttpGet.h"

#include <curl/curl.h>
#include <mutex>

#include "foundation/CurlSetUp.h"

namespace {

struct HttpGetState {
    CHttpReply* reply;
    qsizetype maxBytes;
    const std::atomic<bool>* cancel;
};

size_t HttpGetBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<HttpGetState*>(user);
    const size_t bytes = size * count;
    // A body of exactly maxBytes still passes. A chunk that would exceed the limit is dropped
    // whole, while the chunks before it stay in body.
    if (state->reply->body.size() + static_cast<qsizetype>(bytes) > state->maxBytes)
        return 0;   // too large: the transfer fails
    state->reply->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t HttpGetHeader(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<HttpGetState*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    // Every status line (also of a redirect) replaces the previous one.
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        // In "HTTP/1.1 404 Not Found" the second space is at index 12, so the text from 13 on is
        // "Not Found". "HTTP/2 200" has only two parts and gives an empty text.
        state->reply->statusText = parts.size() > 2 ? QString::fromLatin1(line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1))
                                                    : QString();
    }
    return bytes;
}

int HttpGetProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* state = static_cast<HttpGetState*>(user);
    return state->cancel && state->cancel->load() ? 1 : 0;
}

} // namespace

CHttpReply HttpGet(const QString& url, const CProxySettings& proxy, const std::atomic<bool>* cancel, long timeoutSeconds,
                   qsizetype maxBytes)
{
    CHttpReply reply;
    static std::once_flag s_global;
    static bool s_globalOk = false;
    // A failed global setup is remembered and not tried again, so later calls end with the session
    // error too.
    std::call_once(s_global, [] { s_globalOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    CURL* curl = s_globalOk ? curl_easy_init() : nullptr;
    if (!curl) {
        reply.error = QStringLiteral("The HTTP session could not be created.");
        return reply;
    }
    HttpGetState state{&reply, maxBytes, cancel};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Bathovista");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpGetBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HttpGetHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    // libcurl calls the progress function only with NOPROGRESS off; otherwise cancel would go
    // unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, HttpGetProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

    CCurlProxyText proxyText;
    CurlSetUpTransfer(curl, proxy, proxyText);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    proxyText.password.fill('\0');
    reply.transferred = rc == CURLE_OK;
    if (!reply.transferred)
        reply.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    return reply;
}
