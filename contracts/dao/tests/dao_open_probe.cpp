// Opens a desktop database as the user running it, and says what it could do: for the tests
// of files and folders that this user cannot write.
//
//   dao_open_probe PATH

#include "contracts/dao/database.h"
#include "platform/sql/error.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        pubs::dao::Database db = pubs::dao::OpenDatabase(QCoreApplication::arguments().value(1));
        out << "updatable: " << (db.Updatable() ? "yes" : "no") << "\n"
            << "reason: " << db.readOnlyReason() << "\n";
        int rows = 0;
        for (auto rs = db.OpenRecordset(QStringLiteral("Subject")); !rs.Eof(); rs.MoveNext())
            ++rows;
        out << "rows: " << rows << "\n";
        try {
            db.Execute(QStringLiteral("DELETE FROM Subject"));
            out << "write: done\n";
        } catch (const pubs::sql::Error& error) {
            out << "write: " << error.first().number << " " << error.first().description << "\n";
        }
    } catch (const pubs::sql::Error& error) {
        out << "open: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
