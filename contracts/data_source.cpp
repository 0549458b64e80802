#include "contracts/data_source.h"

#include "contracts/settings.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/odbc/odbc_driver.h"

namespace pubs::settings {

namespace {

// Names the keyring entry of a data source's remembered password.
const QString kDataSourceProvider = QStringLiteral("ODBC");

}  // namespace

std::unique_ptr<sql::Driver> openDataSource(const QString& name) {
    std::unique_ptr<sql::Driver> driver;
    const std::optional<sql::DataSourceLogin> defined = sql::findDataSource(name);
    if (!defined && name.compare(QStringLiteral("pubs"), Qt::CaseInsensitive) == 0) {
        connectWithLogin(configuredConnectInfo(),
                         [&](const sql::ConnectInfo& login) { driver = sql::openDriver(login); });
        return driver;
    }
    // An undefined name goes to the driver manager too, whose message says it is not defined.
    sql::ConnectInfo login{kDataSourceProvider, name, {}, defined ? defined->user : QString(), {}};
    if (defined && !defined->hasPassword)
        login.password = storedPassword(login);
    connectWithLogin(login, [&](const sql::ConnectInfo& attempt) {
        driver = sql::OdbcDriver::connectDataSource(name, attempt.user, attempt.password);
    });
    return driver;
}

}  // namespace pubs::settings
