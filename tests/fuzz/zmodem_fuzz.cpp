// libFuzzer target: the frame decoder and the multiplexer (with both session
// directions) over arbitrary input split into arbitrary blocks.
#include "zmodem/ZmodemDecoder.h"
#include "zmodem/ZmodemMultiplexer.h"

#include <QBuffer>
#include <QCoreApplication>

namespace {

// Sums the header types and subpacket lengths it receives; the garbled and abort callbacks ignore
// their input.
struct NullListener : ZmodemDecoder::Listener {
    size_t total = 0;
    void onHeader(const ZmodemHeader &h, bool) override { total += h.type; }
    void onSubpacket(QByteArrayView d, uint8_t) override { total += size_t(d.size()); }
    void onGarbled(bool) override {}
    void onAbortSequence() override {}
};

} // namespace

QCoro::Task<void> acceptOffer(ZmodemIncomingFile *offer)
{
    // Accepts each offer at offset 0 with a sink that takes every chunk and returns true.
    offer->accept(0, [](QByteArrayView) { return true; });
    co_return;
}

// Builds one 3000-byte file of 'z'. Its open callback seeks the buffer to the requested offset, so
// a resumed transfer starts there.
static QList<ZmodemOutgoingFile> makeFiles()
{
    ZmodemOutgoingFile file;
    file.info.name = QStringLiteral("f.bin");
    file.info.size = 3000;
    file.info.mode = QStringLiteral("100644");
    file.info.filesRemaining = 1;
    file.info.bytesRemaining = 3000;
    file.open = [](qint64 offset) -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(QByteArray(3000, 'z'));
        buffer->open(QIODevice::ReadOnly);
        buffer->seek(offset);
        return buffer;
    };
    return {file};
}

// (clang 14 with sanitizers fails to emit this coroutine when the list is
// built inside it.)
QCoro::Task<QList<ZmodemOutgoingFile>> offerFile()
{
    co_return makeFiles();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // A static application object lives for the whole fuzzing process and gives the multiplexer an
    // event loop.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Worked example: a first byte of 70 gives 70 % 64 = 6, so the blocks are 7 bytes long.
    const qsizetype step = 1 + data[0] % 64; // block size
    const QByteArrayView input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    NullListener listener;
    ZmodemDecoder decoder(&listener);
    for (qsizetype i = 0; i < input.size(); i += step)
        decoder.feed(input.sliced(i, std::min(step, input.size() - i)));

    {
        ZmodemMultiplexer mux;
        mux.setFileOfferHandler(acceptOffer);
        mux.setFileRequestHandler(offerFile);
        qsizetype shown = 0;
        QObject::connect(&mux, &ZmodemMultiplexer::toTerminal, [&](const QByteArray &b) { shown += b.size(); });
        for (qsizetype i = 0; i < input.size(); i += step) {
            mux.feedRemote(input.sliced(i, std::min(step, input.size() - i)).toByteArray());
            // Reported after every block, as if each write to the remote side had completed.
            mux.remoteWritten();
        }
        mux.writeText(QStringLiteral("x"));
        mux.cancel();
        // The stream always goes back to the terminal after a cancel.
        if (mux.transferActive())
            __builtin_trap();
        QCoreApplication::processEvents();
    }
    // Runs the deleteLater requests posted while the multiplexer was alive, so objects freed that
    // way do not build up across inputs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
