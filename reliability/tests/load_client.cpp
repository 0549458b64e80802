// One desktop of the load test (tst_load.cpp): a user who opens the suite's programs one after
// another on the configured database and works in each for a while, through the calls to the
// object models that the program makes, and logs every step (see
// platform/sql/testing/worker_process.h).
//
//   load_client --log FILE --first N --seed N --go FILE --seconds S
//
// It waits until the file --go names is there, then works for S seconds: it picks a program by
// the seeded mix, opens it (its connection and what its window reads at load), makes one to
// forty of its steps, counts the session on the counter row (counter_row.h) and closes the
// program, until the time is up. A step it began is always ended.
//
// The steps, as "detail -> result" (written values carry the tag w<n> of step n):
//
//   open <program>                       -> (nothing)
//   save <au_id> w<n>                    -> <address read>       Quillbench's Update by recordset
//   batch w<n> <au_id>...                -> <address read>...    Sheafsend's Apply Changes
//   transfer <from> <to> <cents>         -> (nothing)            Transaction's transfer
//   edit <pub_id> w<n>                   -> <city read>          Inkhouse's Save
//   call GetTitleAuthorList              -> <rows>               Treeroll's fill, both ways
//   call GetAuthorTitleList              -> <rows>
//   call AuthorTitleByRoyalty <percent>  -> <rows> <0|1> <numrows>   Tithelist's list
//   increment                            -> (nothing)
//
// A save or a batch writes its tag into the author's address and city, an edit into the
// publisher's city and country; a step that fails is logged with the message the program
// shows.

#include "contracts/ado/bound_command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/error_text.h"
#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_engine.h"
#include "contracts/rdo/rdo_resultset.h"
#include "contracts/settings.h"
#include "contracts/tests/counter_row.h"
#include "funds_transfer/transfer_funds.h"
#include "platform/forms/error_message.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/worker_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <functional>
#include <optional>

using namespace pubs;

namespace {

enum class Program { Quillbench, Sheafsend, Transaction, Inkhouse, Treeroll, Tithelist };

// How often a user opens each program, out of 12.
const struct {
    Program program;
    const char* name;
    int weight;
} kMix[] = {
    {Program::Quillbench, "Quillbench", 3}, {Program::Sheafsend, "Sheafsend", 2},
    {Program::Transaction, "Transaction", 3}, {Program::Inkhouse, "Inkhouse", 2},
    {Program::Treeroll, "Treeroll", 1},     {Program::Tithelist, "Tithelist", 1},
};

const QString kSelectAuthor = QStringLiteral("select * from authors where au_id = ?");
const QString kSelectPublishers = QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers");

using Message = std::function<QString(const sql::Error&)>;

class Desktop {
public:
    Desktop(testing::WorkLog& log, qint64 first, quint32 seed, int seconds)
        : log_(log), next_(first), last_(first + 999999), random_(seed), deadline_(seconds * 1000) {}

    void run() {
        while (timeLeft()) {
            int pick = random_.bounded(12);
            auto entry = std::begin(kMix);
            for (; pick >= entry->weight; ++entry) pick -= entry->weight;
            session(entry->program, QString::fromLatin1(entry->name));
        }
    }

private:
    bool timeLeft() const { return !deadline_.hasExpired() && next_ <= last_; }
    QString tag() const { return QStringLiteral("w%1").arg(next_); }

    // One step: logged committed with what `body` returns, or failed with `message` of what
    // it threw. Returns whether it committed.
    bool step(const QStringList& detail, const std::function<QStringList()>& body, const Message& message) {
        const qint64 n = next_++;
        log_.begin(n, detail);
        try {
            log_.committed(n, body());
            return true;
        } catch (const sql::Error& error) {
            log_.failed(n, message(error));
            return false;
        }
    }

    int stepsInSession() { return 1 + random_.bounded(40); }

    void session(Program program, const QString& name) {
        if (program == Program::Inkhouse) {
            inkhouse();
            return;
        }
        ado::Connection connection;
        const Message lines = [&connection](const sql::Error& error) { return ado::errorLines(connection, error); };
        QStringList keys;  // what the window listed at load
        const bool opened = step({QStringLiteral("open"), name}, [&] {
            settings::openConfiguredConnection(connection);
            keys = loadedKeys(program, connection);
            return QStringList();
        }, lines);
        if (opened) {
            for (int n = stepsInSession(); n > 0 && timeLeft(); --n) work(program, connection, keys);
            step({QStringLiteral("increment")}, [&] {
                counter_row::increment(connection);
                return QStringList();
            }, lines);
        }
        if (connection.State() == ado::adStateOpen)
            connection.Close();
    }

    // The keys a program's window reads at load: the authors, the accounts, the percentages.
    static QStringList loadedKeys(Program program, ado::Connection& connection) {
        QStringList keys;
        ado::Recordset rows;
        switch (program) {
        case Program::Quillbench:
            rows.Open(QStringLiteral("authors"), connection, ado::adOpenForwardOnly, ado::adLockReadOnly);
            break;
        case Program::Sheafsend:
            rows = connection.Execute(QStringLiteral("authors"), nullptr, ado::adCmdTable);
            break;
        case Program::Transaction:
            rows.Open(QStringLiteral("Accounts"), connection, ado::adOpenForwardOnly, ado::adLockReadOnly);
            break;
        case Program::Tithelist:
            rows = connection.Execute(QStringLiteral("select distinct royaltyper from titleauthor"), nullptr,
                                      ado::adCmdText);
            break;
        case Program::Treeroll:
        case Program::Inkhouse:
            return keys;
        }
        for (; !rows.Eof(); rows.MoveNext()) keys.append(ado::textOf(rows.Fields(0).Value()));
        rows.Close();
        return keys;
    }

    QString any(const QStringList& keys) { return keys[random_.bounded(int(keys.size()))]; }

    void work(Program program, ado::Connection& connection, const QStringList& keys) {
        const Message lines = [&connection](const sql::Error& error) { return ado::errorLines(connection, error); };
        switch (program) {
        case Program::Quillbench:
            save(connection, any(keys), lines);
            break;
        case Program::Sheafsend:
            batch(connection, keys, lines);
            break;
        case Program::Transaction:
            transfer(connection, any(keys), any(keys));
            break;
        case Program::Treeroll:
            treeroll(connection);
            break;
        case Program::Tithelist:
            tithelist(connection, any(keys));
            break;
        case Program::Inkhouse:
            break;
        }
    }

    // Quillbench's Update: the author read through an optimistic keyset recordset, every box
    // written back (the address and city changed), Update.
    void save(ado::Connection& connection, const QString& id, const Message& lines) {
        const QString written = tag();
        step({QStringLiteral("save"), id, written}, [&] {
            ado::Recordset authors;
            authors.Open(ado::boundCommand(connection, kSelectAuthor, {id}), ado::adOpenKeyset,
                         ado::adLockOptimistic);
            const QString read = ado::textOf(authors.Fields(QStringLiteral("address")).Value());
            for (const char* column : {"au_fname", "au_lname", "state", "zip", "phone"}) {
                ado::Field box = authors.Fields(QLatin1String(column));
                box.SetValue(box.Value());
            }
            authors.Fields(QStringLiteral("address")).SetValue(written);
            authors.Fields(QStringLiteral("city")).SetValue(written);
            ado::Field contract = authors.Fields(QStringLiteral("contract"));
            contract.SetValue(contract.Value().toBool());
            authors.Update();
            authors.Close();
            return QStringList{read};
        }, lines);
    }

    // Sheafsend's Apply Changes: the table walked through a batch-optimistic recordset, the
    // edited authors' changed values set on the way, one UpdateBatch.
    void batch(ado::Connection& connection, const QStringList& ids, const Message& lines) {
        QStringList edited;
        for (int n = 1 + random_.bounded(8); n > 0; --n)
            if (const QString id = any(ids); !edited.contains(id))
                edited.append(id);
        const QString written = tag();
        step(QStringList{QStringLiteral("batch"), written} + edited, [&] {
            ado::Recordset authors;
            authors.Open(QStringLiteral("authors"), connection, ado::adOpenKeyset, ado::adLockBatchOptimistic,
                         ado::adCmdTable);
            const ado::Field id = authors.Fields(QStringLiteral("au_id"));
            ado::Field address = authors.Fields(QStringLiteral("address"));
            ado::Field city = authors.Fields(QStringLiteral("city"));
            QStringList read = edited;
            for (; !authors.Eof(); authors.MoveNext()) {
                const qsizetype at = edited.indexOf(ado::textOf(id.Value()));
                if (at < 0)
                    continue;
                read[at] = ado::textOf(address.Value());
                address.SetValue(written);
                city.SetValue(written);
            }
            authors.UpdateBatch(ado::adAffectAll);
            authors.Close();
            return read;
        }, lines);
    }

    // Transaction's transfer, its own function, of $0.01 to $300.00.
    void transfer(ado::Connection& connection, const QString& from, const QString& to) {
        const qint64 cents = 1 + random_.bounded(30000);
        const qint64 n = next_++;
        log_.begin(n, {QStringLiteral("transfer"), from, to, QString::number(cents)});
        const funds_transfer::TransferOutcome outcome = funds_transfer::TransferFunds(
            connection, from.toLongLong(), to.toLongLong(), sql::Currency::fromCents(cents));
        if (outcome.committed)
            log_.committed(n);
        else
            log_.failed(n, outcome.message);
    }

    // Treeroll's fill in either arrangement, as its options run the two procedures.
    void treeroll(ado::Connection& connection) {
        const bool byTitle = random_.bounded(2);
        const QString procedure = byTitle ? QStringLiteral("GetTitleAuthorList") : QStringLiteral("GetAuthorTitleList");
        step({QStringLiteral("call"), procedure}, [&] {
            ado::Recordset rows;
            if (byTitle)
                rows = connection.Execute(procedure, nullptr, ado::adCmdStoredProc);
            else
                rows.Open(procedure, connection, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adCmdStoredProc);
            return QStringList{QString::number(readRows(rows))};
        }, [&connection](const sql::Error& error) { return ado::numberedErrorLines(connection, error); });
    }

    // Tithelist's list of one percentage: the procedure with its return value, input and
    // output parameter, the rows read, then the values.
    void tithelist(ado::Connection& connection, const QString& percentage) {
        step({QStringLiteral("call"), QStringLiteral("AuthorTitleByRoyalty"), percentage}, [&] {
            ado::Command command;
            command.SetActiveConnection(connection);
            command.SetCommandText(QStringLiteral("AuthorTitleByRoyalty"));
            command.SetCommandType(ado::adCmdStoredProc);
            command.Parameters().Append(command.CreateParameter(QStringLiteral("Return"), ado::adBoolean,
                                                                ado::adParamReturnValue, 0));
            command.Parameters().Append(command.CreateParameter(QStringLiteral("percentage"), ado::adInteger,
                                                                ado::adParamInput, 0, percentage.toInt()));
            command.Parameters().Append(
                command.CreateParameter(QStringLiteral("numrows"), ado::adInteger, ado::adParamOutput, 0));
            ado::Recordset rows = command.Execute();
            const int read = readRows(rows);
            rows.Close();
            return QStringList{QString::number(read),
                               QString::number(command.Parameters(QStringLiteral("Return")).Value().toBool()),
                               QString::number(command.Parameters(QStringLiteral("numrows")).Value().toLongLong())};
        }, [&connection](const sql::Error& error) { return ado::errorLines(connection, error); });
    }

    // Every row's author names and title, as the tree and the list read them.
    static int readRows(ado::Recordset& rows) {
        const ado::Field fields[] = {rows.Fields(QStringLiteral("title")), rows.Fields(QStringLiteral("au_lname")),
                                     rows.Fields(QStringLiteral("au_fname"))};
        int count = 0;
        for (; !rows.Eof(); rows.MoveNext(), ++count)
            for (const ado::Field& field : fields) ado::textOf(field.Value());
        return count;
    }

    // Inkhouse: the publishers in a keyset by values over the data source pubs; each step
    // moves to a publisher, edits its city and country and saves, as its Save does.
    void inkhouse() {
        std::optional<rdo::rdoConnection> connection;
        std::optional<rdo::rdoResultset> publishers;
        QStringList ids;
        const bool opened = step({QStringLiteral("open"), QStringLiteral("Inkhouse")}, [&] {
            connection = rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
            publishers = connection->OpenResultset(kSelectPublishers, rdo::rdOpenKeyset, rdo::rdConcurValues);
            for (; !publishers->Eof(); publishers->MoveNext())
                ids.append(publishers->rdoColumns(QStringLiteral("pub_id")).Value().toString());
            return QStringList();
        }, forms::errorMessage);
        if (opened && !ids.isEmpty()) {
            for (int n = stepsInSession(); n > 0 && timeLeft(); --n) edit(*publishers, ids);
        }
        if (publishers)
            publishers->Close();
        if (connection)
            connection->Close();
    }

    void edit(rdo::rdoResultset& publishers, const QStringList& ids) {
        const int row = random_.bounded(int(ids.size()));
        const QString written = tag();
        const bool saved = step({QStringLiteral("edit"), ids[row], written}, [&] {
            publishers.MoveFirst();
            publishers.Move(row);
            const QString read = publishers.rdoColumns(QStringLiteral("city")).Value().toString();
            publishers.Edit();
            publishers.rdoColumns(QStringLiteral("city")).SetValue(written);
            publishers.rdoColumns(QStringLiteral("country")).SetValue(written);
            publishers.Update();
            return QStringList{read};
        }, forms::errorMessage);
        // A refused save stays in edit mode; the user's next move drops it.
        if (!saved && publishers.EditMode() != rdo::rdEditNone)
            publishers.CancelUpdate();
    }

    testing::WorkLog& log_;
    qint64 next_;
    const qint64 last_;  // the last number of this client's range
    QRandomGenerator random_;
    QDeadlineTimer deadline_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QCommandLineOption go(QStringLiteral("go"), QStringLiteral("Begin once this file is there."),
                                QStringLiteral("FILE"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Work this long."),
                                     QStringLiteral("S"));
    const testing::WorkerCommandLine arguments(app, {go, seconds});
    testing::WorkLog log(arguments.log());
    for (QDeadlineTimer wait(120000); !QFileInfo::exists(arguments.value(go)); QThread::msleep(5))
        if (wait.hasExpired())
            return 4;
    Desktop(log, arguments.first(), arguments.seed(), arguments.value(seconds).toInt()).run();
    return 0;
}
