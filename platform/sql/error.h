#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

namespace pubs::sql {

// One message of a failure: the provider's own (SQLSTATE and native code kept) or the
// layer's. `number` is the status code the object models report, as a signed 32-bit value.
struct ErrorRecord {
    qint32 number = 0;
    QString description;
    QString source;
    QString sqlState;
    qint32 nativeError = 0;
};

// The one error type of the suite's data layer. It carries every message of one failure in
// the order the provider gave them. Origin tells whether the messages came from the engine
// (and so belong in a connection's error collection) or from the layer itself (a field read
// at end of file, a row that could not be located).
class Error : public std::exception {
public:
    enum class Origin { Provider, Layer };

    Error(QList<ErrorRecord> records, Origin origin);
    static Error layer(qint32 number, const QString& description, const QString& source);

    const QList<ErrorRecord>& records() const { return records_; }
    Origin origin() const { return origin_; }
    // The first record; an Error always holds at least one.
    const ErrorRecord& first() const { return records_.front(); }
    // All descriptions, one per line.
    QString text() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    QList<ErrorRecord> records_;
    Origin origin_;
    QByteArray what_;
};

// The record a driver puts first, before the engine's own words, when the connection to the
// server went away after it was opened: what happened, in plain words.
ErrorRecord connectionLostRecord(const QString& source);
// Whether `error` is that failure: the connection it came over is gone.
bool isConnectionLost(const Error& error);

// The plain words for a write the database refused, the same on every engine. Each driver
// recognises the refusal and reads the names from its engine's message; a name or limit the
// engine did not give is passed empty (or 0) and the sentence does without it.
namespace refusal {
QString tooLong(const QString& column, int maxLength);
QString wrongLength(const QString& column, int minLength, int maxLength);
QString missingValue(const QString& table, const QString& column);
QString duplicate(const QString& table, const QStringList& columns);
QString missingReference(const QStringList& columns, const QString& referencedTable);
QString stillReferenced(const QString& table, const QString& referencingTable,
                        const QStringList& columns);
QString brokenReference();
QString outOfRange(const QString& column);
QString brokenRule(const QString& table, const QString& column = {});
// The description: the sentence, then the engine's own text in parentheses, kept whole for
// whoever has to look further.
QString describe(const QString& sentence, const QString& engineText);
}  // namespace refusal

// Status codes the layer reports, with the values the programs were written against.
namespace status {
constexpr qint32 kFail = static_cast<qint32>(0x80004005);              // unspecified failure
constexpr qint32 kErrorsInCommand = static_cast<qint32>(0x80040E14);   // statement failed
constexpr qint32 kIntegrityViolation = static_cast<qint32>(0x80040E2F);  // constraint refused
constexpr qint32 kCantLocateRow = static_cast<qint32>(0x80040E38);     // row changed or gone
constexpr qint32 kNoCurrentRecord = static_cast<qint32>(0x800A0BCD);   // BOF or EOF
constexpr qint32 kBadArgument = static_cast<qint32>(0x800A0BB9);       // wrong argument
constexpr qint32 kItemNotFound = static_cast<qint32>(0x800A0CC1);      // no such field or item
constexpr qint32 kObjectClosed = static_cast<qint32>(0x800A0E78);      // object is closed
constexpr qint32 kObjectOpen = static_cast<qint32>(0x800A0E79);        // object is still open
constexpr qint32 kDataConversion = static_cast<qint32>(0x800A0D5D);    // value of the wrong type
constexpr qint32 kNotSupported = static_cast<qint32>(0x800A0CB3);      // operation not supported
constexpr qint32 kBadConnectionText = static_cast<qint32>(0x800A0E7A);  // provider or keyword
constexpr qint32 kLoginFailed = static_cast<qint32>(0x80040E4D);       // authentication failed
constexpr qint32 kTooLong = static_cast<qint32>(0x80040E57);           // value too long
constexpr qint32 kLocked = static_cast<qint32>(0x80004005);            // same code as kFail
}  // namespace status

// The refusal of an optimistic update of a row that changed or went since it was read, as the
// recordsets give it; the programs that check rows themselves report that refusal too.
Error rowChangedError();

}  // namespace pubs::sql
