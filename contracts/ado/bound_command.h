#pragma once

#include "contracts/ado/command.h"

#include <QVariantList>

namespace pubs::ado {

// A Command on `connection` for a statement with `?` markers, each value appended as an input
// parameter in marker order: texts as adVarChar of their length, amounts (sql::Currency) as
// adCurrency, anything else as adInteger.
// The way the programs run a statement that carries run-time values.
Command boundCommand(const Connection& connection, const QString& text, const QVariantList& values);

}  // namespace pubs::ado
