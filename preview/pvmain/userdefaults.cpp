#include "userdefaults.h"

#include "runtime/inifile.h"

namespace {

const QString Thumb = QStringLiteral("Thumb15");
const QString Preview = QStringLiteral("PrintPreview15");

qint32 read(const IniFile &ini, const QString &section, const char *key, qint32 fallback)
{
    return qint32(ini.number(section, QString::fromLatin1(key), fallback));
}

} // namespace

QString reportSectionName(const QString &reportTitle)
{
    QString title = reportTitle;
    while (!title.isEmpty() && title.back().isSpace())
        title.chop(1);
    return (title + QStringLiteral("15")).left(32);
}

PreviewViewDefaults loadUserDefaults(PreviewSession &s, const QString &section)
{
    PreviewViewDefaults d;
    InternalGroup &i = s.internal;
    const QString path = previewPath(s.global.userIniFile.trimmed());
    const IniFile ini(path);

    d.unmarkedColour = read(ini, Thumb, "Unmarked", 12632256);
    d.markedColour = read(ini, Thumb, "Marked", 255);
    d.zoomSize = read(ini, Thumb, "ZoomSize", 1);
    d.zoomSizeLand = read(ini, Thumb, "ZoomSizeLand", 1);

    d.defaultSize = read(ini, Preview, "DefaultSize", 1);
    d.defaultSizeLand = read(ini, Preview, "DefaultSizeLand", 1);
    d.optionSequence = read(ini, Preview, "OptionSequence", 1);
    d.standardDelete = read(ini, Preview, "StandardDelete", 0);
    i.pageKeysScroll = quint8(read(ini, Preview, "ScrollPage", 1));

    d.optionSequence = read(ini, section, "OptionSequence", d.optionSequence);
    d.zoomSize = read(ini, section, "ZoomSize", d.zoomSize);
    d.zoomSizeLand = read(ini, section, "ZoomSizeLand", d.zoomSizeLand);
    d.defaultSize = read(ini, section, "DefaultSize", d.defaultSize);
    d.defaultSizeLand = read(ini, section, "DefaultSizeLand", d.defaultSizeLand);

    if (!(i.keepCallerPrintOptions && s.global.destination == DestinationPrint)) {
        s.global.copies = qint16(read(ini, section, "Copies", 1));
        i.forwardOrder = read(ini, section, "ReverseOrder", 0) == 0 ? 1 : 0;
        i.collate = quint8(read(ini, section, "CollateCopies", 0));
        i.duplex = quint8(read(ini, section, "Duplex", 0));
        s.global.pagesPerSheet = quint8(read(ini, section, "UpOption", 1));
        s.global.sheetBorder = quint8(read(ini, section, "BorderOption", 1));
    }

    i.pageKeysScroll = quint8(read(ini, section, "ScrollPage", i.pageKeysScroll));
    // A value saved as a global default stands for every report that has
    // none of its own.
    d.zoomStepSize = read(ini, section, "ZoomStepSize", read(ini, Preview, "ZoomStepSize", 10));
    const QString views = ini.value(section, QStringLiteral("PageView"),
                                    ini.value(Preview, QStringLiteral("PageView"), QStringLiteral("111")));
    d.pageView2 = views.mid(0, 1) == QLatin1String("1");
    d.pageView4 = views.mid(1, 1) == QLatin1String("1");
    d.pageView6 = views.mid(2, 1) == QLatin1String("1");
    return d;
}
