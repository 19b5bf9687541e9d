// Shows the hosts page in a window for a look under Xvfb:
//   hosts_demo <scene> <out.png>   scene: empty | list | expanded | editing
// Only loopback addresses are used, so the start-up pings stay on this machine;
// the list scene then overrides a few ping figures to show every colour.
#include "app/I18n.h"
#include "app/Registry.h"
#include "hosts/HostsLogic.h"
#include "hosts/HostsPage.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Defaults: the list scene, written to hosts.png, with the locale taken from a third argument
    // or else zh_CN.
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("list");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("hosts.png");
    I18n::instance().setLocale(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("zh_CN"));

    // The store keeps its files in a temporary directory that is removed at exit.
    QTemporaryDir dir;
    auto *store = new HostStorage(dir.path());
    store->onInit();
    if (scene != u"empty") {
        auto prod = std::make_shared<Group>(QStringLiteral("生产环境"), 0xFF4CAF50);
        auto test = std::make_shared<Group>(QStringLiteral("测试一组很长的名字"), 0xFFFF9800);
        // Both groups are stored before the hosts that refer to them by uuid.
        store->storageGroup(test);
        store->storageGroup(prod);
        // group picks the owning group: -1 for none, 0 and 1 for the two groups above. sync
        // becomes syncStatus, and hosts with a nonzero sync also get a last-connect time.
        const struct { const char *host; const char *name; const char *remark; int group; int sync; } hosts[] = {
            {"127.0.0.6", "backup", nullptr, -1, 2},
            {"127.0.0.5", "cache-02", "Redis", 1, 0},
            {"127.0.0.4", "cache-01", "Redis", 1, 0},
            {"127.0.0.3", nullptr, nullptr, 0, 1},
            {"127.0.0.2", "web-01", "nginx 前端", 0, 1},
            {"127.0.0.1", "prod-db", "主数据库", 0, 1},
        };
        for (const auto &h : hosts) {
            auto a = std::make_shared<SSHAccount>(QString::fromUtf8(h.host), 22, QStringLiteral("root"));
            if (h.name)
                a->name = QString::fromUtf8(h.name);
            if (h.remark)
                a->remark = QString::fromUtf8(h.remark);
            if (h.group == 0)
                a->group = prod->uuid;
            else if (h.group == 1)
                a->group = test->uuid;
            a->syncStatus = h.sync;
            if (h.sync)
                a->lastTime = RecordJson::parseTime(QStringLiteral("2024-08-05T09:07:00"));
            store->storageAccount(a);
        }
    }
    // The store is put in the registry before HostsLogic is requested.
    Registry::instance().put<HostStorage>(store);
    Registry::instance().lazyPut<HostsLogic>();
    HostsLogic *logic = Registry::instance().find<HostsLogic>();

    QWidget window;
    window.resize(1240, 800);
    auto *page = new HostsPage(logic, &window);
    page->setGeometry(window.rect());
    window.show();

    // The scenes change the form through the logic's state after the page is shown. An address
    // expands the form, editModel(1) edits the host at index 1, and publickey also selects key
    // authentication.
    if (scene == u"expanded") {
        logic->state().addressInput.set(QStringLiteral("127.0.0.9"));
    } else if (scene == u"editing") {
        logic->editModel(1);
    } else if (scene == u"publickey") {
        logic->state().addressInput.set(QStringLiteral("127.0.0.9"));
        logic->state().authMethod.set(HostsState::PublicKeyAuth);
        logic->state().authMethodInput.set(HostsState::kPublicKey);
    }
    // Runs after the start-up pings have had time to land, so these figures overwrite theirs.
    QTimer::singleShot(1500, &app, [&] {
        if (scene == u"list") {
            auto &pings = logic->state().pings;
            pings.insert(QStringLiteral("127.0.0.2"), 12);
            pings.insert(QStringLiteral("127.0.0.3"), 87);
            pings.insert(QStringLiteral("127.0.0.4"), 230);
        }
    });
    // Grabs the window once the last changes have been drawn, then ends the event loop so that
    // exec returns.
    QTimer::singleShot(2200, &app, [&] {
        window.grab().save(out);
        app.quit();
    });
    return app.exec();
}
