#include "storedtext.h"

#include <QStringDecoder>

QString textAsStored(const char *utf8, qsizetype bytes)
{
    // Only a text that begins with the mark needs the slower decoder.
    if (bytes >= 3 && QByteArrayView(utf8, 3) == QByteArrayView("\xEF\xBB\xBF", 3)) {
        QStringDecoder decode(QStringConverter::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decode(QByteArrayView(utf8, bytes));
    }
    return QString::fromUtf8(utf8, bytes);
}
