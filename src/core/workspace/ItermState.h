#pragma once

#include "app/Observable.h"

#include <QMap>
#include <QString>

class MyTerm;

// Observable state of the terminal workspace.
//
// tabNames lists the open tabs in strip order (a new tab goes to position 0).
// termViews maps every open tab's name to its session, and always holds the
// placeholder "normal" (mapped to nullptr); the GUI keeps one view per entry.
// currentTab is the selected tab, or "normal" when none is. sessionInfo maps
// a tab name to that session's information object (status data, current
// directory, transfer line, side-panel page, AI text).
struct ItermState {
    static inline const QString kNormal = QStringLiteral("normal");

    RxList<QString> tabNames;
    Rx<QMap<QString, MyTerm *>> termViews{QMap<QString, MyTerm *>{{kNormal, nullptr}}};
    Rx<QString> currentTab{kNormal};
    RxMap sessionInfo;
};
