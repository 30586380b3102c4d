// dBase table and memo files: the reader, the record values and the memos
// they point to. The input is a table, optionally followed by a memo file
// after the 4 bytes "MEMO".
#include "runtime/dbasereader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf("MEMO");
    QByteArray tableBytes = split < 0 ? input : input.left(split);
    QByteArray memoBytes = split < 0 ? QByteArray() : input.mid(split + 4);
    QBuffer table(&tableBytes), memoFile(&memoBytes);
    table.open(QIODevice::ReadOnly);
    memoFile.open(QIODevice::ReadOnly);

    DBaseReader reader(table);
    if (!reader.readStructure().ok())
        return 0;
    DBaseMemoReader memo(memoFile, reader.memoFormat());
    const bool memoOk = memo.readHeader().ok();
    const int page = DBase::readingPage(reader.declaration(), CodePage::Set::Oem).value_or(CodePage::Windows1252);
    DBaseRecord record;
    for (qint64 n = 1; n <= 64 && reader.readRecord(n, &record).ok(); ++n) {
        for (const DBase::Field &f : reader.fields()) {
            const QByteArray bytes = reader.valueBytes(record, f);
            DBase::displayText(f, bytes, page);
            const QString value = DBase::fieldText(f, bytes, page);
            (void)DBase::numberValue(f, bytes, n, f.decimals); // only looking for crashes
            if (f.type == DBase::Memo && memoOk) {
                QByteArray text;
                if (const qint64 block = DBase::memoBlockNumber(value.toLatin1()))
                    (void)memo.read(block, 1 << 16, &text); // a partial text is read on all the same
                CodePage::decodeText(text, page);
            }
        }
    }
    return 0;
}
