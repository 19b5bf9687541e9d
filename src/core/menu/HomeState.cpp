/*
 * Keeps the page objects in seven guarded pointer members and maps each page key to its member
 * through slot. The destructor, buildPages and page all walk the same key list this way instead of
 * naming each member. buildPages runs at most once, and the destructor deletes only pages that no
 * parent has taken.
 */
#include "menu/HomeState.h"

#include "menu/PageKeys.h"

HomeState::HomeState() : currentPage(PageKeys::Iterm) {}

HomeState::~HomeState()
{
    // Pages that never made it into a view hierarchy are still ours.
    for (const QString &key : PageKeys::pageOrder()) {
        // slot is never null here, because every key of pageOrder has a branch in slot.
        QObject *p = (this->*slot(key)).data();
        // A parented page is deleted by its parent, and a page already destroyed elsewhere reads
        // as null through QPointer, so both are skipped.
        if (p && !p->parent())
            delete p;
    }
}

void HomeState::buildPages(const PageFactory &factory)
{
    if (m_built)
        return;
    // The flag is set before the factory check, so a first call with a null factory leaves the
    // pages empty for good and later calls do nothing.
    m_built = true;
    if (!factory)
        return;
    for (const QString &key : PageKeys::pageOrder())
        this->*slot(key) = factory(key);
}

QObject *HomeState::page(const QString &key) const
{
    const Slot s = slot(key);
    return s ? (this->*s).data() : nullptr;
}

HomeState::Slot HomeState::slot(const QString &key)
{
    if (key == PageKeys::Iterm)
        return &HomeState::itermPage;
    if (key == PageKeys::Hosts)
        return &HomeState::hostsPage;
    if (key == PageKeys::Codes)
        return &HomeState::codesPage;
    if (key == PageKeys::Login)
        return &HomeState::loginPage;
    if (key == PageKeys::Setting)
        return &HomeState::settingPage;
    if (key == PageKeys::CodeStore)
        return &HomeState::commandStorePage;
    if (key == PageKeys::Forward)
        return &HomeState::forwardPage;
    return nullptr;
}
