#include "reliability/tests/pg_bouncer.h"

#include "platform/sql/odbc/odbc_providers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace pubs::testing {

namespace {

// A location that is a socket folder takes no port, so the pool's socket has the name of the
// default port, in a folder of its own.
const QString kPort = QStringLiteral("5432");

// A value of a connection string in PgBouncer's [databases], quoted as libpq reads it.
QString quoted(QString value) {
    return u'\'' + value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) + u'\'';
}

bool writeFile(const QString& path, const QString& text, QFile::Permissions permissions) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.setPermissions(permissions) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

std::unique_ptr<PgBouncer> PgBouncer::start(const sql::ConnectInfo& server, const QString& scramSecret, int poolSize,
                                            QString* failure) {
    QString program = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"), {QStringLiteral("/usr/sbin")});
    if (program.isEmpty()) {
        *failure = QStringLiteral("PgBouncer is not installed (apt-get install pgbouncer)");
        return nullptr;
    }
    std::unique_ptr<PgBouncer> pool(new PgBouncer);
    pool->poolSize_ = poolSize;
    if (!pool->folder_.isValid()) {
        *failure = QStringLiteral("cannot make a temporary folder for PgBouncer");
        return nullptr;
    }
    const QDir folder(pool->folder_.path());
    const sql::ServerAddress address = sql::parseServerLocation(server.location, QStringLiteral("PgBouncer"));
    const QString config = QStringLiteral(
        "[databases]\n"
        "%1 = host=%2 port=%3 dbname=%1\n"
        "[pgbouncer]\n"
        "listen_addr =\n"
        "listen_port = %4\n"
        "unix_socket_dir = %5\n"
        "unix_socket_mode = 0700\n"
        "auth_type = scram-sha-256\n"
        "auth_file = %6\n"
        "pool_mode = session\n"
        "default_pool_size = %7\n"
        "max_db_connections = %7\n"
        "max_client_conn = 1000\n"
        "log_connections = 0\n"
        "log_disconnections = 0\n"
        // psqlODBC names this setting when it logs in; the server's default serves as well.
        "ignore_startup_parameters = extra_float_digits\n")
        .arg(server.database, quoted(address.host), address.port.isEmpty() ? QStringLiteral("5432") : address.port,
             kPort, folder.path(), folder.filePath(QStringLiteral("users.txt")))
        .arg(poolSize);
    // A plain password there would cost PgBouncer a key derivation at each client's login, on
    // its one thread; the secret costs none.
    QString user = server.user, secret = scramSecret;
    const QString users = QStringLiteral("\"%1\" \"%2\"\n")
                              .arg(user.replace(u'"', QStringLiteral("\"\"")), secret.replace(u'"', QStringLiteral("\"\"")));
    const QString configPath = folder.filePath(QStringLiteral("pgbouncer.ini"));
    if (!writeFile(configPath, config, QFile::ReadOwner | QFile::WriteOwner) ||
        !writeFile(folder.filePath(QStringLiteral("users.txt")), users, QFile::ReadOwner | QFile::WriteOwner)) {
        *failure = QStringLiteral("cannot write PgBouncer's files in %1").arg(folder.path());
        return nullptr;
    }

    // Root hands the folder to postgres, and the child becomes postgres before it runs
    // PgBouncer; the death signal is set last, since a change of user clears it.
    uid_t uid = 0;
    gid_t gid = 0;
    const bool asPostgres = ::geteuid() == 0;
    if (asPostgres) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres) {
            *failure = QStringLiteral("there is no user postgres to run PgBouncer as");
            return nullptr;
        }
        uid = postgres->pw_uid;
        gid = postgres->pw_gid;
        for (const QString& path : {folder.path(), configPath, folder.filePath(QStringLiteral("users.txt"))})
            if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0) {
                *failure = QStringLiteral("cannot hand %1 to postgres").arg(path);
                return nullptr;
            }
    }
    pool->process_.setProgram(program);
    pool->process_.setArguments({configPath});
    pool->process_.setWorkingDirectory(folder.path());
    pool->process_.setProcessChannelMode(QProcess::MergedChannels);
    pool->process_.setStandardOutputFile(folder.filePath(QStringLiteral("pgbouncer.log")));
    pool->process_.setChildProcessModifier([asPostgres, uid, gid] {
        if (asPostgres && (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(99);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    pool->process_.start();
    const QString socket = folder.filePath(QStringLiteral(".s.PGSQL.") + kPort);
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(socket)) {
        if (pool->process_.state() == QProcess::NotRunning || clock.elapsed() > 10000) {
            QFile log(folder.filePath(QStringLiteral("pgbouncer.log")));
            log.open(QIODevice::ReadOnly);
            *failure = QStringLiteral("PgBouncer did not start: %1").arg(QString::fromUtf8(log.readAll()));
            return nullptr;
        }
        pool->process_.waitForFinished(20);
    }
    pool->pooled_ = server;
    pool->pooled_.location = folder.path();
    return pool;
}

PgBouncer::~PgBouncer() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

}  // namespace pubs::testing
