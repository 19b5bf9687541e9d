#pragma once

#include <QObject>
#include <QString>

// Builds the page object of each page key for HomeLogic: the pages present in
// this build, an empty page for the others.
namespace HomePages {
QObject *create(const QString &key);
// Installs create() as HomeLogic's page factory unless one is installed already.
void install();
}
