// Shows ZMODEM in an SSH tab of the workspace: "sz" of two files and "rz" of
// one, run in the shell of the test sshd, with the pickers pre-answered.
// Needs the VELKOR_TEST_SSH_* variables (run under with-services.sh) and a
// display. With VELKOR_DEMO_SHOTS=<dir> it takes a picture of the screen
// ("import -window root") during and after each transfer, then quits.
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/MyTerm.h"
#include "store/HostStorage.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/ItermLogic.h"
#include "workspace/ItermPage.h"
#include "zmodem/ZmodemMultiplexer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// Timed steps run in sequence, each delay counted from the end of the previous step. The timers
// capture this, so the object must outlive the last step.
struct Steps {
    QList<std::pair<int, std::function<void()>>> list;
    void add(int delayMs, std::function<void()> fn) { list.append({delayMs, std::move(fn)}); }
    void run(int i = 0)
    {
        if (i >= list.size())
            return;
        QTimer::singleShot(list[i].first, [this, i] {
            list[i].second();
            run(i + 1);
        });
    }
};

// Writes size bytes of random data in 1 MiB chunks, refilling the chunk with 32-bit random words
// on each pass. The last write is cut to what is left, so 4000 bytes takes one pass that writes
// 4000 bytes of the chunk. Returns the result of setting owner read and write plus read for
// others.
bool writeRandom(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Exits with 2 when the test sshd's port variable is absent.
    if (qEnvironmentVariable("VELKOR_TEST_SSH_PORT").isEmpty()) {
        qWarning("needs the test sshd (run under tests/support/with-services.sh)");
        return 2;
    }
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto *dialogs = new ScriptedDialogs;
    Registry::instance().put<DialogService>(dialogs);
    auto *store = new HostStorage(data.filePath("store"));
    Registry::instance().put<HostStorage>(store);
    store->onInit();

    // Server side: files to fetch, and a folder rz may write to.
    QTemporaryDir remote(QStringLiteral("/tmp/velkor-zmodem-demo-XXXXXX"));
    // The same paths are typed into the SSH shell later, so the demo relies on the test sshd's
    // shell seeing this /tmp directory.
    QDir(remote.path()).mkdir("up");
    QFile::setPermissions(remote.path(), QFileDevice::Permissions(0x7755));
    QFile::setPermissions(remote.filePath("up"), QFileDevice::Permissions(0x7777));
    // 400 MiB and 4000 bytes for sz to send from the server side.
    writeRandom(remote.filePath("archive.tar"), qint64(400) << 20);
    writeRandom(remote.filePath("notes.txt"), 4000);
    QTemporaryDir local;
    // 300 MiB for rz to receive.
    writeRandom(local.filePath("upload.bin"), qint64(300) << 20);
    // Answers are queued in the order the transfers ask for them: a folder for each of the two
    // files sz sends, then the file to send to rz.
    dialogs->answer(local.path()); // archive.tar
    dialogs->answer(local.path()); // notes.txt
    dialogs->answer(local.filePath("upload.bin"));

    ItermPage page;
    page.resize(1240, 800);
    page.setWindowTitle("Velkor ZMODEM");
    page.show();
    ItermLogic *logic = page.logic();

    const QString shots = qEnvironmentVariable("VELKOR_DEMO_SHOTS");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    // Captures the whole screen with import only when a shot directory is set, and does nothing
    // otherwise.
    auto shot = [shots](const QString &name) {
        if (!shots.isEmpty())
            QProcess::execute("import", {"-window", "root", shots + "/" + name + ".png"});
    };
    // Null until the first step opens the SSH tab. type() is only called by the later steps.
    MyTerm *term = nullptr;
    auto type = [&](const QString &text) { term->terminal()->sendText(text); };
    Steps steps;
    steps.add(300, [&] {
        auto a = std::make_shared<SSHAccount>(qEnvironmentVariable("VELKOR_TEST_SSH_HOST"),
                                              qEnvironmentVariable("VELKOR_TEST_SSH_PORT").toInt(),
                                              qEnvironmentVariable("VELKOR_TEST_SSH_USER"));
        a->password = qEnvironmentVariable("VELKOR_TEST_SSH_PASSWORD");
        a->name = QString("test-sshd");
        term = logic->openTab(a, false);
    });
    steps.add(3000, [&] { type("cd " + remote.path() + " && sz archive.tar notes.txt\r"); });
    steps.add(1200, [&] { shot("01-sz-progress"); });
    // The 12000 ms delays give each transfer time to finish before the next command, while the
    // 1200 ms steps take their shot during the transfer.
    steps.add(12000, [&] {
        // zmodem() may return null, so it is checked before asking whether a transfer is still
        // running.
        qInfo() << "after sz, transfer active:" << (term->zmodem() && term->zmodem()->transferActive());
        shot("02-sz-received");
        // Changes into up, created above, where -y lets rz overwrite a file of the same name.
        type("cd up && rz -y\r");
    });
    steps.add(1200, [&] { shot("03-rz-progress"); });
    steps.add(12000, [&] {
        qInfo() << "after rz, transfer active:" << (term->zmodem() && term->zmodem()->transferActive());
        type("ls -l\r");
    });
    steps.add(800, [&] {
        shot("04-rz-done");
        // Without a shot directory, the window stays open after the last step.
        if (!shots.isEmpty())
            app.quit();
    });
    steps.run();
    return app.exec();
}
