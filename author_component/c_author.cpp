#include "author_component/c_author.h"

#include "contracts/ado/automation/recordset_object.h"
#include "contracts/ado/bound_command.h"
#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/settings.h"
#include "platform/com/dual_object.h"
#include "platform/com/server.h"
#include "platform/sql/error.h"

#include <QCoreApplication>

namespace pubs::clerkhall {

namespace {

using com::ComError;
using com::ComString;
using com::DispatchEntry;
using com::Status;
using com::VariantBool;

const QString kCrLf = QStringLiteral("\r\n");

// "<source> reported <number> - <description>" and a line break.
QString errorLine(const QString& source, qint32 number, const QString& description) {
    return QCoreApplication::translate("pubs::clerkhall::cAuthor", "%1 reported %2 - %3")
               .arg(source, QString::number(number), description) +
           kCrLf;
}

// The description of a failure: the message and a line break when there is one, then one line
// per provider message in the connection's Errors collection.
QString BuildErrorText(const ado::Connection& connection, const QString& message) {
    QString text;
    if (!message.isEmpty())
        text = message + kCrLf;
    for (const ado::Error& error : connection.Errors())
        text += errorLine(error.Source(), error.Number(), error.Description());
    return text;
}

// The nine arguments of NewAuthor and UpdateAuthor in their order, the contract as 1 or 0
// whatever true value the caller passed.
QVariantList authorValues(ComString* psau_id, ComString* psau_lname, ComString* psau_fname,
                          ComString* psphone, ComString* psaddress, ComString* pscity,
                          ComString* psstate, ComString* pszip, VariantBool* pbcontract) {
    QVariantList values;
    for (const ComString* text :
         {psau_id, psau_lname, psau_fname, psphone, psaddress, pscity, psstate, pszip})
        values.append(com::argumentText(text));
    values.append(com::argumentFlag(pbcontract) ? 1 : 0);
    return values;
}

// The middle tier of author maintenance: one connection for the object's life, and the four
// statements its client may run on authors.
class cAuthor final : public com::DualObject<cAuthor, _cAuthor> {
public:
    cAuthor() {
        raiseOnFailure(aeInitializeError,
                       QCoreApplication::translate(
                           "pubs::clerkhall::cAuthor",
                           "An error occured while making the database connection."),
                       [&] {
                           // The object lives as long as its client's window: a connection
                           // the server lost connects anew at the next call.
                           settings::openConfiguredConnection(mConnection,
                                                              settings::AfterLostConnection::ConnectsAnew);
                       });
    }

    static std::span<const DispatchEntry> dispatchTable() {
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::method<&_cAuthor::NewAuthor>(u"NewAuthor", dispid::kNewAuthor),
            DispatchEntry::method<&_cAuthor::UpdateAuthor>(u"UpdateAuthor", dispid::kUpdateAuthor),
            DispatchEntry::method<&_cAuthor::DeleteAuthor>(u"DeleteAuthor", dispid::kDeleteAuthor),
            DispatchEntry::method<&_cAuthor::GetList>(
                u"GetList", dispid::kGetList, {.returnsResult = true, .optionalArguments = 1}),
        };
        return kTable;
    }

    Status NewAuthor(ComString* psau_id, ComString* psau_lname, ComString* psau_fname,
                     ComString* psphone, ComString* psaddress, ComString* pscity,
                     ComString* psstate, ComString* pszip, VariantBool* pbcontract) override {
        return guard([&] {
            execute(
                aeInsertError,
                QCoreApplication::translate("pubs::clerkhall::cAuthor",
                                            "An error occured while inserting the author."),
                QStringLiteral("insert into authors (au_id, au_lname, au_fname, phone, address, "
                               "city, state, zip, contract) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                authorValues(psau_id, psau_lname, psau_fname, psphone, psaddress, pscity, psstate,
                             pszip, pbcontract));
        });
    }

    Status UpdateAuthor(ComString* psau_id, ComString* psau_lname, ComString* psau_fname,
                        ComString* psphone, ComString* psaddress, ComString* pscity,
                        ComString* psstate, ComString* pszip, VariantBool* pbcontract) override {
        return guard([&] {
            QVariantList values = authorValues(psau_id, psau_lname, psau_fname, psphone, psaddress,
                                               pscity, psstate, pszip, pbcontract);
            values.move(0, values.size() - 1);  // au_id goes to the where clause
            // The count of rows is not asked for: an unknown id is no error.
            execute(aeUpdateError,
                    QCoreApplication::translate("pubs::clerkhall::cAuthor",
                                                "An error occured while updating the author."),
                    QStringLiteral("update authors set au_lname = ?, au_fname = ?, phone = ?, "
                                   "address = ?, city = ?, state = ?, zip = ?, contract = ? "
                                   "where au_id = ?"),
                    values);
        });
    }

    Status DeleteAuthor(ComString* psau_id) override {
        return guard([&] {
            // Title rows that name the author are not touched: a server that refuses the delete
            // because of them makes this call fail.
            execute(aeDeleteError,
                    QCoreApplication::translate("pubs::clerkhall::cAuthor",
                                                "An error occured while deleting the author."),
                    QStringLiteral("delete from authors where au_id = ?"),
                    {com::argumentText(psau_id)});
        });
    }

    Status GetList(ComString* psWhere, com::IDispatch** result) override {
        return guard([&] {
            if (!result)
                throw ComError(com::kPointer, com::statusText(com::kPointer));
            *result = nullptr;
            // Running a condition the caller wrote is what this method is for: it is the one
            // place where a caller's text goes into a statement, and the caller answers for it.
            const QString condition = psWhere ? com::toQString(*psWhere) : QString();
            QString statement = QStringLiteral("select * from authors");
            if (!condition.isEmpty())
                statement += QStringLiteral(" where ") + condition;
            ado::Recordset authors;
            authors.SetCursorLocation(ado::adUseClient);
            raiseOnFailure(aeFillError,
                           QCoreApplication::translate(
                               "pubs::clerkhall::cAuthor",
                               "An error occured while getting the list of authors."),
                           [&] {
                               authors.Open(statement, mConnection, ado::adOpenForwardOnly,
                                            ado::adLockReadOnly, ado::adCmdText);
                           });
            *result = ado::automation::wrapRecordset(authors).detach();
        });
    }

private:
    // The connection is open for the object's whole life (creation fails otherwise); closing
    // it also closes the lists the callers may still hold.
    ~cAuthor() override { mConnection.Close(); }

    // Runs `work`; a failure in it becomes `number` with the message and the provider's
    // messages as the description.
    template <class Work>
    void raiseOnFailure(cAuthorErrors number, const QString& message, Work&& work) {
        try {
            work();
        } catch (const sql::Error& error) {
            QString text = BuildErrorText(mConnection, message);
            // A failure of the data layer itself (unreadable settings, a closed object) leaves
            // the Errors collection empty; its own record still says what went wrong.
            if (mConnection.Errors().Count() == 0)
                for (const sql::ErrorRecord& record : error.records())
                    text += errorLine(record.source, record.number, record.description);
            throw ComError(number, text);
        }
    }

    // One statement with its values bound in marker order: texts as texts, the contract as an
    // integer. Any rows it returns are dropped.
    void execute(cAuthorErrors number, const QString& message, const QString& text,
                 const QVariantList& values) {
        ado::Command command = ado::boundCommand(mConnection, text, values);
        raiseOnFailure(number, message, [&] { command.Execute(nullptr, ado::adCmdUnspecified); });
    }

    ado::Connection mConnection;
};

const com::ServerDefinition& clerkhall() {
    static const com::ServerDefinition server{
        com::TypeLibraryInfo{kLibraryId, QStringLiteral("Clerkhall"), kLibraryMajorVersion,
                             kLibraryMinorVersion},
        {com::serverClass<cAuthor>(kCAuthorClassId, QString::fromUtf16(kCAuthorProgId))}};
    return server;
}

}  // namespace

}  // namespace pubs::clerkhall

PUBS_COM_SERVER(pubs::clerkhall::clerkhall)
