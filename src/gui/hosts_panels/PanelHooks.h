#pragma once

#include "hosts/HostsPanelHooks.h"

#include <QString>

// The panels as the hosts page asks for them: the group filter and the key
// choice go to the Registry's HostsLogic.
class PanelHooks : public HostsPanelHooks {
public:
    QWidget *createGroupList() override;
    QWidget *createAddGroupForm() override;
    QWidget *createSecureList() override;

    static void filterGroup(const QString &uuid);
    static void selectKey(const QString &uuid);
};
