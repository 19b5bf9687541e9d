#pragma once

#include "app/Observable.h"

class QLineEdit;

// Keeps a line edit and an observable text in step both ways: typing sets the
// value, a change of the value replaces the text.
void bindLineEdit(QLineEdit *edit, Rx<QString> &value);
