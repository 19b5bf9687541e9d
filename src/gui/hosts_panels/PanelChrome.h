#pragma once

#include <QLayout>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The common look of the group and key panels, and how a panel closes itself.
namespace PanelChrome {
QLabel *title(const QString &text, QWidget *parent);
QLineEdit *field(QWidget *parent);
QPushButton *button(QWidget *parent);
// Paints the window colour behind a panel (call from its paintEvent).
void paintBackground(QWidget *panel);
// Removes the overlay that holds panel; nothing when it is not in one.
void close(QWidget *panel);
// Empties a list layout, deleting its row widgets.
void clearRows(QLayout *rows);

// The row widgets of type T in a list layout, in order.
template <class T>
QList<T *> rowsOf(const QLayout *rows)
{
    QList<T *> out;
    for (int i = 0; i < rows->count(); ++i)
        if (auto *row = qobject_cast<T *>(rows->itemAt(i)->widget()))
            out.append(row);
    return out;
}
}
