#pragma once

#include "upgrade/HttpFetch.h"

#include <QList>

// A scripted update site for the network clients: each fetch takes the next
// answer (the last one repeats) and is answered when the test says so.
struct FakeSite
{
    QList<Presenter::HttpResult> answers;
    QList<Presenter::HttpRequest> requests;
    QList<std::function<void(const Presenter::HttpResult &)>> waiting;
    QList<Presenter::HttpProgress> progress; // of each fetch, in order

    static Presenter::HttpResult ok(const QByteArray &body)
    {
        Presenter::HttpResult result;
        result.status = 200;
        result.body = body;
        return result;
    }
    static Presenter::HttpResult status(int code)
    {
        Presenter::HttpResult result;
        result.error = Presenter::HttpResult::Error::Http;
        result.status = code;
        return result;
    }
    static Presenter::HttpResult networkError()
    {
        Presenter::HttpResult result;
        result.error = Presenter::HttpResult::Error::Network;
        result.errorText = QStringLiteral("connection refused");
        return result;
    }

    // An answer over the download's cap.
    static Presenter::HttpResult tooLarge()
    {
        Presenter::HttpResult result;
        result.error = Presenter::HttpResult::Error::TooLarge;
        result.status = 200;
        return result;
    }
    // The download's file could not be written: the disk is full.
    static Presenter::HttpResult diskFull(const QString &file)
    {
        Presenter::HttpResult result;
        result.error = Presenter::HttpResult::Error::File;
        result.status = 200;
        result.errorText = QStringLiteral("cannot write %1: No space left on device").arg(file);
        return result;
    }

    Presenter::HttpFetch fetch()
    {
        return
            [this](const Presenter::HttpRequest &request,
                std::function<void(const Presenter::HttpResult &)> done, Presenter::HttpProgress onProgress) {
                requests << request;
                progress << std::move(onProgress);
                waiting << std::move(done);
            };
    }

    // Answers every fetch made so far, not those the answers make.
    void answer()
    {
        for (qsizetype n = waiting.size(); n > 0; --n) {
            auto done = waiting.takeFirst();
            const qsizetype index = qMin(requests.size() - waiting.size() - 1, answers.size() - 1);
            done(answers.at(index));
        }
    }
};
