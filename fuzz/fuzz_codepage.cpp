// Code pages: every byte of both 8-bit sets comes back through decode and
// encode; bytes taken as UTF-8 text are valid UTF-8, in one piece or many.
#include "runtime/codepage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const CodePage::Set set : {CodePage::Set::Ansi, CodePage::Set::Oem}) {
        const QString text = CodePage::decode(bytes, set);
        if (CodePage::encode(text, set) != bytes)
            std::abort();
        CodePage::convertOemToAnsi(text);
        CodePage::decodeText(bytes, set);
    }
    const bool utf8 = CodePage::isUtf8(bytes);
    if (utf8 && QString::fromUtf8(bytes).toUtf8() != bytes)
        std::abort();
    CodePage::Utf8Detector pieces;
    for (qsizetype at = 0; at < bytes.size(); at += 3)
        pieces.add(bytes.sliced(at, qMin<qsizetype>(3, bytes.size() - at)));
    if (pieces.isUtf8() != utf8)
        std::abort();
    return 0;
}
