#pragma once

class QWidget;

// The group and key panels that the hosts page opens in the overlay. The
// panels' library implements this and registers one instance in the Registry
// (Registry::instance().put<HostsPanelHooks>(...)). Each call returns a new
// content widget; the hosts page places it in the overlay and the panel closes
// itself by removing the topmost overlay.
class HostsPanelHooks {
public:
    virtual ~HostsPanelHooks() = default;
    // The group list: "全部" first, then one row per stored group.
    virtual QWidget *createGroupList() = 0;
    // The new-group form.
    virtual QWidget *createAddGroupForm() = 0;
    // The private-key list, whose choice sets HostsState::selectedKeyUuid.
    virtual QWidget *createSecureList() = 0;
};
