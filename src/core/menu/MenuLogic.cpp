/*
 * Switches pages for the rest of the program. Each show call asks HomeLogic to bring a page to the
 * top, then sets the highlighted menu key. activate maps the key of a clicked entry to one of
 * these calls. HomeLogic comes from the constructor or, when that is null, from the Registry in
 * onInit; until then show only moves the highlight. The local-terminal and user-info hooks are set
 * from outside and are skipped while empty.
 */
#include "menu/MenuLogic.h"

#include "app/Log.h"
#include "app/Registry.h"
#include "menu/HomeLogic.h"
#include "menu/PageKeys.h"

MenuLogic::MenuLogic(HomeLogic *home) : m_home(home) {}

void MenuLogic::onInit()
{
    if (!m_home)
        m_home = Registry::instance().find<HomeLogic>();
}

void MenuLogic::show(const QString &key)
{
    if (m_home)
        m_home->pageItemToTop(key);
    state.currentMenu.set(key);
}

void MenuLogic::reloadUserInfo()
{
    if (m_reloadUserInfo)
        m_reloadUserInfo();
}

void MenuLogic::showHosts() { show(PageKeys::Hosts); }
void MenuLogic::showTerminal() { show(PageKeys::Iterm); }
void MenuLogic::showForward() { show(PageKeys::Forward); }
void MenuLogic::showLogin() { show(PageKeys::Login); }

void MenuLogic::showCodes()
{
    show(PageKeys::Codes);
    reloadUserInfo();
}

void MenuLogic::showCodeStore()
{
    show(PageKeys::CodeStore);
    reloadUserInfo();
}

void MenuLogic::showSetting()
{
    show(PageKeys::Setting);
    reloadUserInfo();
}

void MenuLogic::openLocalTerminal()
{
    // Without an opener only a warning is logged, yet activate still returns true for "localhost".
    if (!m_localTerminal) {
        qCWarning(lcUi) << "no local terminal opener installed";
        return;
    }
    m_localTerminal();
}

bool MenuLogic::activate(const QString &key)
{
    using Action = void (MenuLogic::*)();
    // The table is built once, on the first call, and searched in order with the first matching
    // key winning; Login can be activated by key although topEntries has no entry for it.
    static const QList<std::pair<QString, Action>> actions = {
        {PageKeys::Hosts, &MenuLogic::showHosts},
        {PageKeys::Iterm, &MenuLogic::showTerminal},
        {PageKeys::Localhost, &MenuLogic::openLocalTerminal},
        {PageKeys::Forward, &MenuLogic::showForward},
        {PageKeys::Codes, &MenuLogic::showCodes},
        {PageKeys::CodeStore, &MenuLogic::showCodeStore},
        {PageKeys::Setting, &MenuLogic::showSetting},
        {PageKeys::Login, &MenuLogic::showLogin},
    };
    for (const auto &[k, action] : actions) {
        if (k == key) {
            (this->*action)();
            return true;
        }
    }
    // About is not a page, so it raises a signal for the About panel instead of calling show.
    if (key == PageKeys::About) {
        emit aboutRequested();
        return true;
    }
    return false;
}
