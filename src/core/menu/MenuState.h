#pragma once

#include "app/Observable.h"

#include <QObject>
#include <QString>

// The key of the highlighted menu entry.
class MenuState : public QObject {
    Q_OBJECT
public:
    MenuState();

    Rx<QString> currentMenu;
};
