#pragma once

#include "app/Observable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// The page objects of the page area and the key of the page shown. The pages
// are views, so the core only holds them as objects: whoever builds the views
// hands in a factory, and the page area takes the objects into its stack.
class HomeState : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<QObject *(const QString &key)>;

    HomeState();
    ~HomeState() override;

    QPointer<QObject> itermPage;
    QPointer<QObject> hostsPage;
    QPointer<QObject> codesPage;
    QPointer<QObject> loginPage;
    QPointer<QObject> settingPage;
    QPointer<QObject> commandStorePage;
    QPointer<QObject> forwardPage;

    // The key of the page shown.
    Rx<QString> currentPage;

    // Creates the seven pages with the factory, in construction order (once;
    // a null factory or a null result leaves that page empty).
    void buildPages(const PageFactory &factory);
    bool pagesBuilt() const { return m_built; }
    // The page object of a key; nullptr for unknown keys and empty pages.
    QObject *page(const QString &key) const;

private:
    using Slot = QPointer<QObject> HomeState::*;
    static Slot slot(const QString &key);
    bool m_built = false;
};
