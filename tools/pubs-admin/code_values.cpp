/*
 * Builds a small desktop database of code lists and suspects from the constant tables below and
 * puts it at the path the caller names. createCodeValues settles the target and its checks, lets
 * write fill a partial file beside it, then gives that file the target's name by a rename or a
 * link. The order matters: the database is closed before its file is moved, and the partial file
 * is removed on any exception. The counts that write returns end up in the sentence handed back to
 * the caller.
 */
#include "tools/pubs-admin/code_values.h"

#include "contracts/dao/database.h"
#include "platform/files/checked_file.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_database_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pubs::admin {

namespace {

// One value with an apostrophe, and a few that are not ASCII, as real code lists have them.
struct CodeType {
    const char* type;
    // The list only points at its strings; their array lives as long as kCodeValues because the
    // table is initialized in place.
    std::initializer_list<const char*> values;
};
// Four types with 6, 9, 11 and 6 values, so write counts 32 rows for Code10.
const CodeType kCodeValues[] = {
    {"EYECOLOR", {"Amber", "Blue", "Brown", "Green", "Grey", "Hazel"}},
    {"HAIRCOLOR", {"Auburn", "Bald", "Black", "Blond", "Brown", "Grey", "Red", "Strawberry blond", "White"}},
    {"RELIGION",
     {"Bahá'í", "Buddhist", "Candomblé", "Catholic", "Hindu", "Jewish", "Muslim", "None", "Protestant", "Shintō",
      "Sikh"}},
    {"MAR STAT", {"Civil partnership", "Divorced", "Married", "Separated", "Single", "Widowed"}},
};

// SuspectId, LastName, FirstName, MiddleName, Alias, EyeColor, HairClr, Religion, MaritalStatus;
// null for a missing name.
struct Suspect {
    int id;
    const char* names[4];
    // In the order eye color, hair color, religion, marital status, which write relies on when it
    // pairs them with parameter names.
    const char* codes[4];
};
// Each code here also stands in kCodeValues under its type. The tables declare no foreign key, so
// a new suspect's codes must be matched by hand.
const Suspect kSuspects[] = {
    {1, {"Abbott", "Clara", "June", "The Librarian"}, {"Grey", "Grey", "Protestant", "Widowed"}},
    {2, {"Bianchi", "Marco", nullptr, "Fingers"}, {"Brown", "Black", "Catholic", "Married"}},
    {3, {"O'Rourke", "Declan", "Patrick", nullptr}, {"Blue", "Red", "Catholic", "Single"}},
    {4, {"Nakamura", "Hiro", nullptr, "Ghost"}, {"Brown", "Black", "Shintō", "Single"}},
    {5, {"Søndergaard", "Ingrid", "Marie", "Ice"}, {"Blue", "Blond", "None", "Divorced"}},
    {6, {"Haddad", "Samir", nullptr, nullptr}, {"Hazel", "Bald", "Muslim", "Married"}},
    {7, {"Kowalczyk", "Zofia", "Anna", "Zosia"}, {"Green", "Auburn", "Catholic", "Separated"}},
    {8, {"Okafor", "Chidi", nullptr, "Professor"}, {"Amber", "Black", "Protestant", "Single"}},
    {9, {"Rosenthal", "Miriam", "Ruth", nullptr}, {"Brown", "Brown", "Jewish", "Married"}},
    {10, {"Singh", "Harpreet", nullptr, "Tiger"}, {"Brown", "Black", "Sikh", "Married"}},
    {11, {"Dubois", "Étienne", "Luc", "Le Renard"}, {"Grey", "White", "Bahá'í", "Widowed"}},
    {12, {"Costa", "Lúcia", nullptr, nullptr}, {"Hazel", "Strawberry blond", "Candomblé", "Civil partnership"}},
};

// A null pointer becomes an invalid QVariant, which keeps a missing name distinct from an empty
// one.
QVariant text(const char* utf8) {
    return utf8 ? QVariant(QString::fromUtf8(utf8)) : QVariant();
}

[[noreturn]] void fail(const QString& message) {
    throw sql::Error::layer(sql::status::kFail, message, QStringLiteral("pubs-admin"));
}

// Takes SQLite's rollback journal along with the database. The results are ignored, so a file that
// is not there is no error.
void removeFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Returns the number of code values and suspects written.
std::pair<int, int> write(const QString& path) {
    dao::Database db = dao::CreateDatabase(path);
    db.Execute(QStringLiteral("CREATE TABLE Code10 (CodeType10 TEXT NOT NULL, CodeValue10 TEXT)"));
    // Type first, then value: one type's values can be found together and read in order.
    db.Execute(QStringLiteral("CREATE INDEX Code10Type ON Code10 (CodeType10, CodeValue10)"));
    db.Execute(QStringLiteral("CREATE TABLE Subject (SuspectId INTEGER PRIMARY KEY, LastName TEXT, FirstName TEXT, "
                              "MiddleName TEXT, Alias TEXT, EyeColor TEXT, HairClr TEXT, Religion TEXT, "
                              "MaritalStatus TEXT)"));
    int values = 0;
    dao::QueryDef code = db.CreateQueryDef({}, QStringLiteral("INSERT INTO Code10 VALUES (:type, :value)"));
    for (const CodeType& type : kCodeValues) {
        // Set once for each type; the inner loop changes only the value between executions.
        code.Parameters(QStringLiteral("type")).SetValue(text(type.type));
        for (const char* value : type.values) {
            code.Parameters(QStringLiteral("value")).SetValue(text(value));
            code.Execute();
            ++values;
        }
    }
    dao::QueryDef suspect = db.CreateQueryDef(
        {}, QStringLiteral("INSERT INTO Subject VALUES (:id, :last, :first, :middle, :alias, :eyes, :hair, :religion, "
                           ":status)"));
    // Names fill the first four places and codes the last four, matching the two arrays of
    // Suspect.
    const QStringList columns{QStringLiteral("last"),   QStringLiteral("first"), QStringLiteral("middle"),
                              QStringLiteral("alias"),  QStringLiteral("eyes"),  QStringLiteral("hair"),
                              QStringLiteral("religion"), QStringLiteral("status")};
    for (const Suspect& s : kSuspects) {
        suspect.Parameters(QStringLiteral("id")).SetValue(s.id);
        for (int i = 0; i < 4; ++i) {
            suspect.Parameters(columns[i]).SetValue(text(s.names[i]));
            // With i = 1, names[1] goes to "first" and codes[1] to columns[5], "hair".
            suspect.Parameters(columns[4 + i]).SetValue(text(s.codes[i]));
        }
        // All nine parameters were set anew, nulls included, so suspect 2 does not inherit the
        // middle name "June" from suspect 1.
        suspect.Execute();
    }
    db.Close();
    return {values, int(std::size(kSuspects))};
}

}  // namespace

QString createCodeValues(const QString& path, Existing existing) {
    // The partial name is derived from this path, so both names lie in one folder, as rename and
    // link need a single file system.
    const QString target = QFileInfo(path).absoluteFilePath();
    const auto existsAlready = [&target] {
        return QStringLiteral("The file '%1' exists already%2.").arg(target, files::inTheWay(target));
    };
    // Refuses before any work is done; the link below decides again, for a file that appears in
    // between.
    if (existing == Existing::Refuse && !files::CheckedFile(target).missing())
        throw sql::Error::layer(sql::status::kFileExists, existsAlready(), QStringLiteral("pubs-admin"));
    // Said of the file asked for: the engine would name the partial file beside it.
    if (!QFileInfo(target).dir().exists())
        fail(QStringLiteral("The file '%1' cannot be written: its folder does not exist.").arg(target));
    // A name of this run's own beside the target: a run killed before it could clean up left
    // it under its own number, which no later run takes for a file of its own.
    const QString partial = target + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    // Process numbers come round again, so a leftover may bear this very name, and CREATE TABLE
    // would fail on tables it already holds.
    removeFile(partial);
    try {
        const auto [values, suspects] = write(partial);
        const QByteArray from = QFile::encodeName(partial);
        const QByteArray to = QFile::encodeName(target);
        if (existing == Existing::Replace) {
            if (std::rename(from.constData(), to.constData()) != 0)
                fail(QStringLiteral("The file '%1' cannot be replaced: %2.").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        } else {
            // A link cannot replace a file that appeared meanwhile, as a rename would.
            if (::link(from.constData(), to.constData()) != 0)
                fail(errno == EEXIST ? existsAlready()
                                     : QStringLiteral("The file '%1' cannot be written: %2.")
                                           .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
            // After the link both names mean the same file, so removing this one leaves the target
            // whole. A rename leaves no second name.
            removeFile(partial);
        }
        return QStringLiteral("Created the desktop database %1 with %2 code values and %3 suspects.")
            .arg(target)
            .arg(values)
            .arg(suspects);
    } catch (...) {
        // Covers a failure in write as well as in the move; the caller still gets the original
        // exception.
        removeFile(partial);
        throw;
    }
}

}  // namespace pubs::admin
