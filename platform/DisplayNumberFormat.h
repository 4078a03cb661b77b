#pragma once

#include <QString>
#include <functional>

namespace qz {

// Writes a number by the first section of a Delphi-style display format
// ("0.00", "#,##0.00", "¥0.00"): `fixed` gives the number's plain text
// rounded to the decimals the format asks for ("-1234.50"); grouping,
// optional decimals and the literal text around are applied to it.
QString formatDisplayNumber(const QString &displayFormat, const std::function<QString(int places)> &fixed);

} // namespace qz
