#pragma once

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
}
