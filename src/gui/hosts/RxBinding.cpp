/*
 * Two-way binding: the edit starts with the value's text, user edits set the value, and value
 * changes rewrite only differing text.
 */
#include "hosts/RxBinding.h"

#include <QLineEdit>
#include <QPointer>

void bindLineEdit(QLineEdit *edit, Rx<QString> &value)
{
    edit->setText(value());
    QObject::connect(edit, &QLineEdit::textEdited, &value, [&value](const QString &text) { value.set(text); });
    QObject::connect(&value, &Observable::changed, edit, [edit, &value] {
        if (edit->text() != value())
            edit->setText(value());
    });
}
