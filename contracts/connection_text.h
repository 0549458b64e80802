#pragma once

#include "platform/sql/provider.h"

#include <QList>
#include <QPair>
#include <QString>

namespace pubs {

// The connection text of the ADO programs: keyword=value pairs separated by semicolons, in
// the order Provider, User ID, Password, Location, Database.
//
//   Provider=SQLOLEDB.1;User ID=sa;Password="p;w=d";Location=dbhost;Database=pubs
//
// A value holding ';', '=', a quote or outer blanks is written in double quotes with inner
// double quotes doubled, so no value can add or change a keyword.
namespace connection_text {

using Pairs = QList<QPair<QString, QString>>;

QString build(const Pairs& pairs);
QString build(const sql::ConnectInfo& info);

// Splits a text into its pairs; throws sql::Error for a malformed text. Messages name the
// keyword at fault but never repeat a value.
Pairs parse(const QString& text);

// Parses and maps the keywords onto ConnectInfo (User ID also as UID, Password as PWD,
// Location as Data Source or Server, Database as Initial Catalog); an unknown keyword or a
// missing provider is an error.
sql::ConnectInfo toConnectInfo(const QString& text);

}  // namespace connection_text
}  // namespace pubs
