#pragma once

#include "menu/HomeState.h"

#include <QObject>
#include <QString>

class HostStorage;

// Owns the page objects and the key of the page shown. Constructed at the
// first lookup of the menu; its onInit builds every page through the
// installed page factory and then picks the first page.
class HomeLogic : public QObject {
    Q_OBJECT
public:
    // Uses the Registry's HostStorage when store is null.
    explicit HomeLogic(HostStorage *store = nullptr);

    HomeState state;

    // The factory onInit builds the pages with (installed by the view layer;
    // without one the pages stay empty).
    static void setPageFactory(HomeState::PageFactory factory);
    static bool hasPageFactory();

    // Builds the pages, then: the hosts page when at least one host is saved,
    // else the terminal page stays.
    void onInit();
    // Shows the page of key.
    void pageItemToTop(const QString &key);

private:
    HostStorage *m_store;
};
