#include "upgrade/HttpFetch.h"

namespace Presenter {

HttpFetch httpClientFetch(HttpClient &client)
{
    return [&client](const HttpRequest &request, std::function<void(const HttpResult &)> done) {
        HttpReply *reply = client.send(request);
        QObject::connect(reply, &HttpReply::finished, reply,
            [done = std::move(done)](const HttpResult &result) { done(result); });
    };
}

} // namespace Presenter
