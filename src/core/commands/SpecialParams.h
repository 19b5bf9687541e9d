#pragma once

#include "app/Observable.h"
#include "commands/SpecialParam.h"

#include <QList>
#include <QString>

// Placeholders are written "{[$" name "]}". The name is the shortest run of
// characters up to the next "]}" on the same line; placeholders never span
// lines and never nest.

// Every placeholder of text, in the order they occur.
QList<SpecialParam> extractSpecialParams(const QString &text);

// The same scan into an observable list: the list is emptied, each record is
// appended as it is found (one notification per append), and the list
// notifies once more when the scan is done.
void extractSpecialParams(const QString &text, RxList<SpecialParam> &into);

// The filled-in command: starting from statement, each record in order has
// every occurrence of its content replaced, as plain text, by the value at the
// same position (a missing value counts as empty text).
QString fillSpecialParams(const QString &statement, const QList<SpecialParam> &params, const QStringList &values);
