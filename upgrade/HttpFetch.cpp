/*
 * Adapts the HTTP client to the HttpFetch signature by wiring each reply's signals to the caller's
 * callbacks.
 */
#include "upgrade/HttpFetch.h"

namespace Presenter {

HttpFetch httpClientFetch(HttpClient &client)
{
    // The client is captured by reference and must outlive the returned function.
    return [&client](const HttpRequest &request, std::function<void(const HttpResult &)> done,
               HttpProgress progress) {
        HttpReply *reply = client.send(request);
        if (progress)
            QObject::connect(reply, &HttpReply::downloadProgress, reply, std::move(progress));
        QObject::connect(reply, &HttpReply::finished, reply,
            [done = std::move(done)](const HttpResult &result) { done(result); });
    };
}

} // namespace Presenter
