#pragma once

#include "menu/MenuState.h"

#include <QObject>
#include <QString>
#include <functional>

class HomeLogic;

// The controller every part calls to switch pages. Each show operation
// brings its page to the top and highlights the menu entry of the same key.
class MenuLogic : public QObject {
    Q_OBJECT
public:
    // Uses the Registry's HomeLogic (looked up in onInit) when home is null.
    explicit MenuLogic(HomeLogic *home = nullptr);

    MenuState state;

    // Looks up HomeLogic, which builds the pages. Done here rather than in the
    // constructor so that pages looking up this controller find it.
    void onInit();
    HomeLogic *home() const { return m_home; }

    void showHosts();
    void showTerminal();
    void showForward();
    void showCodes();     // also refreshes the signed-in user's information
    void showCodeStore(); // the same
    void showSetting();   // the same
    void showLogin();

    // What a click on the menu entry of key does ("localhost" opens a local
    // terminal, "about" asks for the About panel). False for unknown keys.
    bool activate(const QString &key);
    // Opens a local terminal tab through the installed opener.
    void openLocalTerminal();

    // Hooks filled by the parts that own them.
    void setLocalTerminalOpener(std::function<void()> opener) { m_localTerminal = std::move(opener); }
    void setUserInfoReloader(std::function<void()> reload) { m_reloadUserInfo = std::move(reload); }

signals:
    void aboutRequested();

private:
    void show(const QString &key);
    void reloadUserInfo();

    HomeLogic *m_home;
    std::function<void()> m_localTerminal;
    std::function<void()> m_reloadUserInfo;
};
