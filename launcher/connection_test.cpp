#include "launcher/connection_test.h"

#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "contracts/settings.h"
#include "launcher/session_password.h"
#include "platform/sql/error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <exception>
#include <memory>

namespace pubs::launcher {

namespace {

// Connects and reads from the table every program reads, so a reachable server with the
// wrong database fails here and not in the first program started. `loggedIn` is set once the
// server took the login.
qint64 countAuthors(const sql::ConnectInfo& login, bool& loggedIn) {
    ado::Connection connection;
    connection.Open(connection_text::build(login));
    loggedIn = true;
    try {
        ado::Recordset count = connection.Execute(QStringLiteral("SELECT count(*) FROM authors"));
        return count.Eof() ? 0 : count.Fields(0).Value().toLongLong();
    } catch (const sql::Error& error) {
        QList<sql::ErrorRecord> records = error.records();
        records.prepend({sql::status::kFail,
                         QCoreApplication::translate(
                             "pubs::launcher::SettingsDialog",
                             "The connection works, but the table authors cannot be read: "
                             "the database is not a pubs database (pubs-admin makes one), "
                             "or the login may not read it."),
                         error.first().source,
                         {},
                         0});
        throw sql::Error(std::move(records), error.origin());
    }
}

// Runs countAuthors on a thread of its own and waits for it in an event loop, `window`
// disabled meanwhile so that no click starts a second test or closes the dialog under it.
qint64 countAuthorsInBackground(const sql::ConnectInfo& login, QWidget* window, bool& loggedIn) {
    qint64 authors = 0;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            authors = countAuthors(login, loggedIn);
        } catch (...) {
            failure = std::current_exception();  // rethrown on the window's thread below
        }
    }));
    QEventLoop loop;
    // Queued: the worker may finish before the loop runs, and the quit waits for it.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    worker->start();
    loop.exec();
    worker->wait();
    QGuiApplication::restoreOverrideCursor();
    window->setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
    return authors;
}

}  // namespace

QString testConnection(sql::ConnectInfo login, QWidget* window, SessionPassword& session) {
    const QString kept = session.passwordFor(login);
    if (login.password.isEmpty())
        login.password = kept;
    qint64 authors = 0;
    sql::ConnectInfo reached;  // the login that worked, with what the login dialog changed
    try {
        settings::connectWithLogin(login, [&](const sql::ConnectInfo& attempt) {
            bool loggedIn = false;
            // Kept once the server took it, even when the database then fails the test.
            const auto keep = qScopeGuard([&] {
                if (loggedIn)
                    session.keep(attempt);
            });
            authors = countAuthorsInBackground(attempt, window, loggedIn);
            reached = attempt;
        });
    } catch (const sql::Error& error) {
        if (error.first().number == sql::status::kLoginFailed)
            session.forget();  // refused, or the user gave up: the next test asks again
        throw;
    }
    settings::ServerSettings server{reached.provider, reached.location, reached.user, reached.database};
    if (server.embedded() && server.location.isEmpty())
        server.location = settings::defaultEmbeddedDatabasePath();
    QString what = settings::describe(server);
    if (server.embedded())
        what += QCoreApplication::translate("pubs::launcher::SettingsDialog", ", user %1")
                    .arg(server.user);
    const int count = static_cast<int>(authors);
    return QCoreApplication::translate("pubs::launcher::SettingsDialog",
                                       "The connection works: %1. The database holds %n author(s).",
                                       nullptr, count)
        .arg(what);
}

}  // namespace pubs::launcher
