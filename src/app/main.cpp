#include "app/AppFont.h"
#include "app/Registry.h"
#include "app/Startup.h"
#include "app/Velkor.h"
#include "menu/MainView.h"
#include "ui/WidgetDialogService.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velkor"));
    QApplication::setApplicationName(QStringLiteral("Velkor"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.5"));
    // The window stays open until the close dialog is confirmed.
    QApplication::setQuitOnLastWindowClosed(false);

    AppFont::install();
    Registry::instance().put<DialogService>(new WidgetDialogService);

    int status = 0;
    {
        Startup startup;
        // MENU: the menu column and the page area go into the window once it exists.
        QObject::connect(&startup, &Startup::windowShown, &startup, [&startup] { MainView::attach(startup.window()); });
        // Runs until its first wait; the rest continues inside the event loop.
        auto started = startup.run();
        status = app.exec();
    }

    // The store's pending writes were completed when the close was confirmed;
    // release every service while the application object still exists.
    Registry::instance().reset();
    return status;
}
