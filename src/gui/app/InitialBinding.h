#pragma once

#include <QCoroTask>

class HostStorage;

// The registration step of start-up: the local store, the look restored from
// it and the controllers, all in the Registry. Run by main and once more by the
// root view; the second run finds everything registered and only applies the
// stored theme and opacity again.
class InitialBinding {
public:
    // Registers the store, constructs and loads it, then waits for its secrets.
    static QCoro::Task<HostStorage *> openStore();
    // Store lookup, theme restore, lazy controller registration, opacity restore.
    static void dependencies();
};
