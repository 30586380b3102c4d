// Code pages: every byte of every single-byte page comes back through decode
// and encode; bytes taken as UTF-8 text are valid UTF-8, in one piece or
// many; bytes read as UTF-8 that are not are told; the same bytes read as a
// dBase code-page file (.cpg) declare a page that can be read, or are told
// apart as unknown.
#include "runtime/codepage.h"
#include "runtime/dbasecodepage.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QList<int> pages = CodePage::singleBytePages();
    for (const int page : pages) {
        const QString text = CodePage::decode(bytes, page);
        if (CodePage::encode(text, page) != bytes)
            std::abort();
        // A single-byte page reads every byte it defines, one character
        // each; a byte it leaves undefined is U+FFFD, and told.
        bool unreadable = false;
        const QString read = CodePage::decodeText(bytes, page, &unreadable);
        if (read.size() != bytes.size() || unreadable != read.contains(QChar::ReplacementCharacter))
            std::abort();
    }
    for (const CodePage::Set set : {CodePage::Set::Ansi, CodePage::Set::Oem})
        CodePage::convertOemToAnsi(CodePage::decode(bytes, set));
    // Bytes that are not UTF-8 leave U+FFFD in the text, and are told.
    bool unreadable = false;
    const QString asUtf8 = CodePage::decodeText(bytes, CodePage::Utf8, &unreadable);
    CodePage::Utf8Detector whole;
    whole.add(bytes);
    if ((unreadable && !asUtf8.contains(QChar::ReplacementCharacter)) || (unreadable && whole.isValid(true)))
        std::abort();
    // Valid UTF-8 comes back whole (QString::fromUtf8 drops a leading byte
    // order mark).
    const bool utf8 = CodePage::isUtf8(bytes);
    const QByteArrayView body = bytes.startsWith(CodePage::Utf8Bom) ? bytes.sliced(3) : bytes;
    if (utf8 && QString::fromUtf8(bytes).toUtf8() != body)
        std::abort();
    CodePage::Utf8Detector pieces;
    for (qsizetype at = 0; at < bytes.size(); at += 3)
        pieces.add(bytes.sliced(at, qMin<qsizetype>(3, bytes.size() - at)));
    if (pieces.isUtf8() != utf8 || pieces.characters() != whole.characters()
        || pieces.strayBytes() != whole.strayBytes() || pieces.fitting() != whole.fitting()
        || pieces.telling() != whole.telling() || pieces.isMixed() != whole.isMixed()
        || pieces.forUtf8() != whole.forUtf8() || pieces.forPage() != whole.forPage()
        || pieces.bothWays() != whole.bothWays() || pieces.isClose() != whole.isClose()
        || (utf8 && !pieces.holdsMultiByte()))
        std::abort();
    // Telling characters are among those that fit, and those among the
    // whole ones; mixed text read as UTF-8 has at least as many that fit as
    // strays and misfits together, and mixed text has strays. Every
    // character of valid UTF-8 is weighed once.
    if (whole.telling() < 0 || whole.telling() > whole.fitting()
        || whole.fitting() + whole.misfits() > whole.characters()
        || (whole.readsAsUtf8() && !whole.isValid() && whole.fitting() < whole.strayBytes() + whole.misfits())
        || (whole.isMixed() && whole.isValid())
        || (whole.isValid() && whole.forUtf8() + whole.forPage() + whole.bothWays() != whole.characters()))
        std::abort();
    // Weighed against the OEM page, as text read in it is: the same in
    // pieces, every character of valid UTF-8 weighed once.
    CodePage::Utf8Detector oemWhole(CodePage::Set::Oem), oemPieces(CodePage::Set::Oem);
    oemWhole.add(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += 2)
        oemPieces.add(bytes.sliced(at, qMin<qsizetype>(2, bytes.size() - at)));
    if (oemPieces.forUtf8() != oemWhole.forUtf8() || oemPieces.forPage() != oemWhole.forPage()
        || oemPieces.isClose() != oemWhole.isClose() || oemPieces.readsAsUtf8() != oemWhole.readsAsUtf8()
        || oemWhole.characters() != whole.characters() || oemWhole.isMixed() != whole.isMixed()
        || (oemWhole.isValid()
            && oemWhole.forUtf8() + oemWhole.forPage() + oemWhole.bothWays() != oemWhole.characters()))
        std::abort();
    // Every byte beyond ASCII is one of a character or a stray.
    const qint64 high = std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    if (whole.characters() * 2 + whole.strayBytes() > high)
        std::abort();

    const DBase::Declaration declared = DBase::codePageFileDeclaration(bytes);
    if (declared.kind == DBase::Declaration::Kind::Page && !CodePage::isKnown(declared.page))
        std::abort();
    if (declared.kind != DBase::Declaration::Kind::None && declared.what.isEmpty())
        std::abort();
    return 0;
}
