#include "app/Startup.h"

#include "app/InitialBinding.h"
#include "app/Log.h"
#include "app/Velkor.h"
#include "common/AppConfig.h"
#include "common/CrashReporting.h"
#include "common/OSType.h"

#include <QPointer>

Startup::Startup() = default;
Startup::~Startup() = default;

QCoro::Task<void> Startup::run()
{
    QPointer<Startup> self(this);
    // 1. Open the local store and wait until its contents are in memory.
    co_await InitialBinding::openStore();
    if (!self)
        co_return;

    // 2-3. Registration: theme, controllers, opacity.
    InitialBinding::dependencies();

    // 4. The window; shown when ready, start-up goes on.
    m_window = std::make_unique<Velkor>();
    m_window->centerOnScreen();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    emit windowShown();

    // 5. Crash reporting (off unless a crash-report address is configured).
    CrashReporting::start(AppConfig::crashReportUrl());

    // 6. The platform kind the update check reports.
    setOsType(currentOSType());
    qCInfo(lcApp) << "started on" << osTypeText(osType());

    // 7. LAUNCH NOTICE: GET "/download/5" on the API base address through the
    //    service client, awaited with its reply, failure and completion ignored.
    //    It comes with the service client.
}
