// INI files: the input is the file; every section and key is read, one
// value is set and read back.
#include "runtime/inifile.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("varn-fuzz-%1.ini").arg(::getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    IniFile ini(path);
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section))
            ini.value(section, key);
    // A value set is read back as set, whatever else the file holds.
    if (ini.setValue(u"Fuzz Section", u"Fuzz Key", QStringLiteral("value = 1"))
        && ini.value(u"fuzz section", u"fuzz key") != u"value = 1")
        std::abort();
    return 0;
}
