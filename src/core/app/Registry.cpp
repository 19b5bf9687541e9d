#include "app/Registry.h"

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::reset()
{
    // Release in reverse construction order so later services can still use earlier ones.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        auto found = m_entries.find(*it);
        if (found != m_entries.end())
            found->second.object.reset();
    }
    m_order.clear();
    m_entries.clear();
}
