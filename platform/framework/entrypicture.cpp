#include "entrypicture.h"

#include "calendardays.h"

#include <QLocale>

// Until the runtime's picture module is available to the framework, dates
// are handled here in the system's short form and every other picture keeps
// the text as it is. Only this file changes when the picture module lands.

namespace EntryPicture {

bool isDate(QStringView picture)
{
    const QStringView p = picture.trimmed();
    return p.size() >= 2 && p[0] == u'@' && (p[1] == u'd' || p[1] == u'D');
}

QString shortDate(qint64 day)
{
    const QDate d = CalendarDays::toDate(day);
    return d.isValid() ? QLocale::system().toString(d, QLocale::ShortFormat) : QString();
}

QString format(QStringView picture, QStringView stored)
{
    if (isDate(picture))
        return shortDate(stored.trimmed().toLongLong());
    return stored.toString();
}

std::optional<QString> parse(QStringView picture, QStringView text)
{
    if (!isDate(picture))
        return text.toString();
    const QString t = text.trimmed().toString();
    if (t.isEmpty())
        return QStringLiteral("0");
    const QLocale locale = QLocale::system();
    const QString formats[] = {locale.dateFormat(QLocale::ShortFormat), QStringLiteral("M/d/yyyy"),
                               QStringLiteral("M/d/yy"), QStringLiteral("yyyy-MM-dd")};
    for (const QString &f : formats) {
        QDate d = QDate::fromString(t, f);
        if (d.isValid() && f.count(u'y') == 2 && d.year() < 1930)
            d = d.addYears(100); // two-digit years mean 1930..2029
        if (const qint64 day = CalendarDays::fromDate(d))
            return QString::number(day);
    }
    return std::nullopt;
}

} // namespace EntryPicture
