#include "contracts/ado/detail/parameter_value.h"

#include "platform/sql/error.h"

#include <cmath>
#include <limits>

namespace pubs::ado::detail {

namespace {

template <class Integer>
bool fits(double rounded) {
    // The upper bound as a double is 2^(bits-1), one past the largest value.
    return rounded >= double(std::numeric_limits<Integer>::min()) &&
           rounded < -double(std::numeric_limits<Integer>::min());
}

}  // namespace

QVariant providerValue(const QVariant& value, DataTypeEnum type) {
    const int id = value.metaType().id();
    const bool floating = id == QMetaType::Double || id == QMetaType::Float;
    if (!floating || (type != adSmallInt && type != adInteger && type != adBigInt))
        return value;
    // The default rounding mode rounds to nearest with halves to even, as the provider does.
    const double rounded = std::nearbyint(value.toDouble());
    const bool inRange = std::isfinite(rounded) && (type == adSmallInt ? fits<qint16>(rounded)
                                                    : type == adInteger ? fits<qint32>(rounded)
                                                                        : fits<qint64>(rounded));
    if (!inRange)
        throw sql::Error::layer(sql::status::kDataConversion,
                                QStringLiteral("Application uses a value of the wrong type for the "
                                               "current operation: %1 does not fit the parameter's "
                                               "integer type.")
                                    .arg(value.toDouble()),
                                QStringLiteral("ADODB.Parameter"));
    return qint64(rounded);
}

}  // namespace pubs::ado::detail
