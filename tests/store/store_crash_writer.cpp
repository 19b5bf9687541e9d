// Saves the store in a tight loop until killed. Each round writes a new
// generation: every host's remark and the skip-update number carry it.
#include "store/HostStorage.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    HostStorage store(QString::fromLocal8Bit(argv[1]));
    store.onInit();
    int generation = std::max(0, store.getSkipAppVersion());
    std::printf("ready %d\n", generation);
    std::fflush(stdout);
    for (;;) {
        ++generation;
        QList<SSHAccountPtr> hosts;
        for (int i = 0; i < 40; ++i) {
            auto h = std::make_shared<SSHAccount>(QStringLiteral("10.0.0.%1").arg(i), 22, QStringLiteral("root"),
                                                  QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
            h->remark = QString::number(generation);
            hosts.append(h);
        }
        store.hostList.assign(hosts);
        store.saveAllHosts();
        store.storeSkipAppVersion(generation);
        store.flush();
        std::printf("saved %d\n", generation);
        std::fflush(stdout);
    }
}
