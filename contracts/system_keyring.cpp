// The suite's keyring library: passwords in the system keyring through QtKeychain, which talks
// to the desktop's secret service or KWallet. Loaded at its first use only (see
// detail/keyring_library.h), so a start that remembers no password loads none of it.
#include "contracts/detail/keyring_library.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

using pubs::settings::detail::KeyringLibrary;

// Runs the job to its end in a loop of its own: the job answers through the event loop.
bool finished(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

std::optional<QString> read(const QString& service, const QString& key) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    if (!finished(job))
        return std::nullopt;
    return job.textData();
}

bool write(const QString& service, const QString& key, const QString& password) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(password);
    return finished(job);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* pubs_keyring_library() {
    static const KeyringLibrary library{read, write};
    return &library;
}
