// Page images (Windows metafiles): the reader, the record-by-record text scan
// and the player that draws them. Page files and archived pages come back
// from disk, so every byte of them is outside input.
#include "report/report.h"
#include "runtime/wmf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts need a GUI application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char *appArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication app(appArgc, appArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const Wmf::Document page = Wmf::read(buffer);
    for (const Wmf::Text &t : Wmf::texts(page)) {
        // A text's position in the file must lie inside the file.
        if (t.offset < 0 || t.offset > qint64(size))
            __builtin_trap();
    }
    QImage image(85, 110, QImage::Format_RGB32);
    QPainter painter(&image);
    paintPage(page, painter, QRectF(0, 0, 85, 110));
    return 0;
}
