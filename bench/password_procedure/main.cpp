// The password procedure's time on each engine, against the engine's own hashing of the same
// password in the same run:
//   embedded: pubs_change_password (check the old password, hash the new one, store it) against
//             libsodium's crypto_pwhash_str_verify and crypto_pwhash_str with the same costs;
//   server:   sp_password through the suite's ODBC driver (derive the stored verifier from the
//             old password, make a new one, ALTER ROLE) against ALTER ROLE ... PASSWORD, where
//             the server derives the verifier in C. A change derives twice, the baseline once.
// Prints the best time of a few calls of each and the ratios.
//
// The server half needs the test server: `scripts/test-server start`, then source the file it
// prints; without it, only the embedded half runs.
//
//   bench_password_procedure [calls]      (default 10)

#include "platform/sql/error.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/test_login.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace pubs;

// The best of `calls` runs of `work`, in milliseconds; `work` gets the run's number.
double bestMs(int calls, const std::function<void(int)>& work) {
    double best = 1e300;
    for (int i = 0; i < calls; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Each call changes the password from the one before; the first starts from `first`.
QString passwordOf(int call) {
    return call < 0 ? QStringLiteral("Bench-pass first") : QStringLiteral("Bench-pass %1").arg(call);
}

void benchEngine(testing::TestEngine engine, int calls) {
    qputenv("PUBS_TEST_ENGINE", engine == testing::TestEngine::PostgreSQL ? "postgresql" : "sqlite");
    QString skipReason;
    auto db = testing::TestDatabase::create(sql::embedded::Contents::Schema, &skipReason);
    if (!db) {
        std::printf("%s: skipped (%s)\n", qPrintable(testing::engineName(engine)), qPrintable(skipReason));
        return;
    }
    auto login = testing::TestLogin::create(*db, passwordOf(-1));
    auto driver = sql::openDriver(login->connectInfo());
    int failures = 0;
    const double change = bestMs(calls, [&](int i) {
        failures += testing::changePassword(*driver, passwordOf(i - 1), passwordOf(i)) != 0;
    });
    const double refusal = bestMs(calls, [&](int) {
        failures += testing::changePassword(*driver, QStringLiteral("not the password"), QStringLiteral("x")) != 1;
    });
    if (failures > 0)
        std::printf("%d calls did not answer as expected\n", failures);

    double baseline = 0;
    const char* baselineName = nullptr;
    if (engine == testing::TestEngine::SQLite) {
        baselineName = "libsodium verify + hash";
        const QByteArray password = passwordOf(0).toUtf8();
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, password.constData(), std::size_t(password.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            throw sql::Error::layer(sql::status::kFail, QStringLiteral("libsodium failed"), QStringLiteral("bench"));
        baseline = bestMs(calls, [&](int) {
            char next[crypto_pwhash_STRBYTES];
            if (crypto_pwhash_str_verify(hash, password.constData(), std::size_t(password.size())) != 0 ||
                crypto_pwhash_str(next, password.constData(), std::size_t(password.size()),
                                  crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
                std::printf("libsodium failed\n");
        });
    } else {
        // The test database's own login may change the test login's password.
        baselineName = "ALTER ROLE ... PASSWORD";
        auto owner = db->openDriver();
        baseline = bestMs(calls, [&](int i) {
            owner->prepare(QStringLiteral("ALTER ROLE %1 PASSWORD 'Baseline %2'").arg(login->user()).arg(i))->execute();
        });
    }
    std::printf("%-10s change %7.1f ms   wrong old password %7.1f ms   %s %7.1f ms   change / baseline %.2f\n",
                qPrintable(testing::engineName(engine)), change, refusal, baselineName, baseline, change / baseline);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    if (sodium_init() < 0)
        return 1;
    try {
        benchEngine(testing::TestEngine::SQLite, calls);
        benchEngine(testing::TestEngine::PostgreSQL, calls);
    } catch (const sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
