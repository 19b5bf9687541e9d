#pragma once

#include <QString>
#include <functional>

namespace TabNames {

// The name a new tab takes: `wanted` when it is free, otherwise the first of
// wanted + "(1)", wanted + "(2)", ... that is free. `taken` says whether a
// name is already used (open tabs and the placeholder "normal").
QString unique(const QString &wanted, const std::function<bool(const QString &)> &taken);

} // namespace TabNames
