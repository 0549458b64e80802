/*
 * Holds the default SQL spellings that an engine's dialect may override, and a cache of primary
 * keys in front of its readPrimaryKey().
 */
#include "platform/sql/dialect.h"

namespace pubs::sql {

QString Dialect::quoteIdentifier(const QString& name) const {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString Dialect::lockingSelect(const QString& select, qsizetype) const {
    const QString clause = rowLockClause();
    if (clause.isEmpty())
        return select;
    QString text = select.trimmed();
    // A closing semicolon would end the statement before the clause, so it is dropped first.
    if (text.endsWith(u';'))
        text.chop(1);
    return text + u' ' + clause;
}

QStringList Dialect::primaryKey(Driver& driver, const QString& table) const {
    const QString name = table.toLower();
    auto known = primaryKeys_.constFind(name);
    // An empty list is cached too, so a table without a key is read once; if the read throws,
    // nothing is stored.
    if (known == primaryKeys_.cend())
        known = primaryKeys_.insert(name, readPrimaryKey(driver, table));
    return *known;
}

QString Dialect::procedureCall(const QString& name, int parameters, bool hasReturnValue) const {
    QStringList markers;
    // The return value takes the first marker: 3 parameters with one give {? = call p(?, ?)}.
    for (int i = hasReturnValue ? 1 : 0; i < parameters; ++i)
        markers.append(QStringLiteral("?"));
    const QString call = name + u'(' + markers.join(QStringLiteral(", ")) + u')';
    return hasReturnValue ? QStringLiteral("{? = call %1}").arg(call)
                          : QStringLiteral("{call %1}").arg(call);
}

CallText Dialect::callInConnectedDatabase(CallText call) const {
    constexpr qsizetype kWithDatabase = 3;
    // A two-part name stays as it is, even when it begins with master.
    if (call.name.size() == kWithDatabase &&
        call.name.front().text.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        call.name = {call.procedure()};
    return call;
}

}  // namespace pubs::sql
