#pragma once

#include "net/HttpClient.h"

#include <functional>

namespace Presenter {

// How the update check and the download reach the network: one exchange,
// its result handed to `done` later on the main thread. The application
// passes the HTTP layer; tests pass a fake site.
// `progress`, when given, hears the bytes received and expected (0 when
// unknown) as they arrive.
using HttpProgress = std::function<void(qint64 received, qint64 total)>;
using HttpFetch = std::function<void(
    const HttpRequest &request, std::function<void(const HttpResult &)> done, HttpProgress progress)>;

// What a fetch's result means to a client that wants status 200.
enum class FetchOutcome { Ok, Network, Server };

inline FetchOutcome fetchOutcome(const HttpResult &result)
{
    switch (result.error) {
    case HttpResult::Error::None:
        return result.status == 200 ? FetchOutcome::Ok : FetchOutcome::Server;
    case HttpResult::Error::Http:
    case HttpResult::Error::TooLarge:
    case HttpResult::Error::TooManyRedirects:
        // The site answered, but not with what was asked for.
        return FetchOutcome::Server;
    default:
        return FetchOutcome::Network;
    }
}

// The application's fetch: through the one HTTP layer.
HttpFetch httpClientFetch(HttpClient &client);

} // namespace Presenter
