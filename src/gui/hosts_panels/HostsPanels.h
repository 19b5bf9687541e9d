#pragma once

#include <QString>
#include <functional>

class QWidget;

// Opens the group and key panels in the window's overlay, and registers them
// with the hosts page (HostsPanelHooks in the Registry).
namespace HostsPanels {
constexpr int GroupListHeight = 400;
constexpr int GroupListWidth = 500;
constexpr int AddGroupHeight = 400;
constexpr int AddGroupWidth = 300;
constexpr int KeyListHeight = 400;
constexpr int KeyListWidth = 350;

void openGroupList(QWidget *context, std::function<void(const QString &groupUuid)> onFilter);
void openAddGroup(QWidget *context);
void openKeyList(QWidget *context, std::function<void(const QString &keyUuid)> onSelect);

// Registers the panels for the hosts page; the group filter and the chosen key
// go to the Registry's HostsLogic.
void install();
}
