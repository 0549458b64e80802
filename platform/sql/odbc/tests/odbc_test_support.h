#pragma once

#include "platform/sql/error.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

namespace pubs::testing {

// A password that would break a connection text if it were not escaped.
inline const QString kOddPassword = QStringLiteral("S3cret;PWD={x}");

// Runs `call`, which must fail, and returns its error.
template <typename Call>
sql::Error failureOf(Call call) {
    try {
        call();
    } catch (const sql::Error& error) {
        return error;
    }
    return sql::Error::layer(0, QStringLiteral("<no error>"), {});
}

// No record of `error` shows `secret` or a password keyword with its value.
inline void verifyNoSecretIn(const sql::Error& error, const QString& secret) {
    for (const auto& record : error.records()) {
        QVERIFY2(!record.description.contains(secret), qPrintable(record.description));
        QVERIFY2(!record.description.contains(QLatin1String("PWD={"), Qt::CaseInsensitive),
                 qPrintable(record.description));
    }
}

}  // namespace pubs::testing
