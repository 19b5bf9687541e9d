/*
 * Fetches the Registry entry keyed by DialogService itself; nullptr when unregistered.
 */
#include "app/DialogService.h"

#include "app/Registry.h"

DialogService *DialogService::get()
{
    return Registry::instance().find<DialogService>();
}
