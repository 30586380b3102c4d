// Date and time pictures of Picture (see picture.h).
#include "picture.h"

#include <QDateTime>
#include <QLocale>
#include <QVarLengthArray>

namespace {

// Fixed date forms 1..16: m month, d day (two digits each), y two-digit
// year, Y four-digit year, a three-letter month name, A full month name,
// "/" the picture's separator; anything else is written as it stands.
constexpr const char16_t *kDateForms[] = {
    u"m/d/y", u"m/d/Y", u"a d,Y", u"A d, Y", u"d/m/y", u"d/m/Y", u"d a y", u"d a Y",
    u"y/m/d", u"Y/m/d", u"ymd",   u"Ymd",    u"m/y",   u"m/Y",   u"y/m",   u"Y/m",
};

// Fixed time forms 1..6: h hours (two digits), g hours on the 12-hour
// clock, m minutes, s seconds, X "AM" or "PM", ":" the picture's separator.
constexpr const char16_t *kTimeForms[] = {u"h:m", u"hm", u"g:mX", u"h:m:s", u"hms", u"g:m:sX"};

// Month names of the fixed forms are English whatever the locale, like the
// forms themselves.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The parts of dates and times lie in 0..99: written digit by digit, as
// an export writes one for every date it holds.
void appendTwoDigits(QString &out, int n)
{
    Q_ASSERT(n >= 0 && n <= 99);
    const char16_t digits[] = {char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
    out.append(reinterpret_cast<const QChar *>(digits), 2);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Replaces every run of 'y' outside quoted text by "yyyy".
QString fourDigitYears(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u'y')
            ++i;
        out += QStringLiteral("yyyy");
    }
    return out;
}

QString localeDateFormat(int form)
{
    const QLocale locale;
    if (form == 17)
        return fourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    return locale.dateFormat(QLocale::LongFormat);
}

QString localeTimeFormat(int form)
{
    return QLocale().timeFormat(form == 7 ? QLocale::ShortFormat : QLocale::LongFormat);
}

// One element of a date as a reader expects it.
struct DateField
{
    char kind; // 'd', 'm' or 'y'
    bool name; // a month written as a word
};

// The elements of a date form, in order (a handful).
using DateFields = QVarLengthArray<DateField, 8>;

DateFields dateFields(int form)
{
    DateFields fields;
    if (form <= 16) {
        for (const char16_t *c = kDateForms[form - 1]; *c; ++c) {
            switch (*c) {
            case u'm': fields.append({'m', false}); break;
            case u'a':
            case u'A': fields.append({'m', true}); break;
            case u'd': fields.append({'d', false}); break;
            case u'y':
            case u'Y': fields.append({'y', false}); break;
            default: break;
            }
        }
        return fields;
    }
    const QString f = localeDateFormat(form);
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || (c != u'd' && c != u'M' && c != u'y'))
            continue;
        qsizetype run = 1;
        while (i + 1 < f.size() && f[i + 1] == c) {
            ++i;
            ++run;
        }
        if (c == u'd' && run <= 2)
            fields.append({'d', false});
        else if (c == u'M')
            fields.append({'m', run >= 3});
        else if (c == u'y')
            fields.append({'y', false});
    }
    return fields;
}

// 1..12 for a month name or its first three or more letters, in English or
// in the locale's language; 0 when the word is none.
int monthFromName(const QString &word)
{
    if (word.size() < 3)
        return 0;
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) {
        for (const QString &name :
             {english().monthName(m), locale.monthName(m), locale.monthName(m, QLocale::ShortFormat)}) {
            if (name.compare(word, Qt::CaseInsensitive) == 0
                || (word.size() >= 3 && name.startsWith(word, Qt::CaseInsensitive)))
                return m;
        }
    }
    return 0;
}

// The local calendar year of now. Asking the clock for the local date reads
// the time zone again each time, which costs more than a whole date read
// from an import's column; the year is kept until the moment the next one
// begins (per thread, so workers need no lock).
int currentYear()
{
    thread_local int year = 0;
    thread_local qint64 nextYearAt = 0; // seconds since the epoch
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (year == 0 || now >= nextYearAt) {
        year = QDate::currentDate().year();
        nextYearAt = QDate(year + 1, 1, 1).startOfDay().toSecsSinceEpoch();
    }
    return year;
}

// A two-digit year lies in the hundred years that begin 79 years ago.
int windowYear(int yy)
{
    const int start = Picture::twoDigitYearStart();
    int y = start - start % 100 + yy;
    if (y < start)
        y += 100;
    return y;
}

QString dateHint(int form)
{
    if (form >= 17)
        return localeDateFormat(form);
    QString hint;
    for (const char16_t *c = kDateForms[form - 1]; *c; ++c) {
        switch (*c) {
        case u'm': hint += QStringLiteral("mm"); break;
        case u'd': hint += QStringLiteral("dd"); break;
        case u'y': hint += QStringLiteral("yy"); break;
        case u'Y': hint += QStringLiteral("yyyy"); break;
        case u'a': hint += QStringLiteral("Mmm"); break;
        case u'A': hint += QStringLiteral("Month"); break;
        default: hint += QChar(*c); break;
        }
    }
    return hint;
}

} // namespace

int Picture::twoDigitYearStart() { return currentYear() - 79; }

bool Picture::yearReadsBack(int day) const
{
    if (m_kind != Kind::Date || m_form > 16 || !DayNumber::isValid(day)
        || !QStringView(kDateForms[m_form - 1]).contains(u'y'))
        return true;
    const int year = DayNumber::year(day);
    return windowYear(year % 100) == year;
}

int Picture::dateWidth() const
{
    if (m_form <= 16) {
        int width = 0;
        for (const char16_t *c = kDateForms[m_form - 1]; *c; ++c)
            width += *c == u'Y'                                 ? 4
                     : *c == u'A'                               ? 9
                     : (*c == u'm' || *c == u'd' || *c == u'y') ? 2
                     : *c == u'a'                               ? 3
                                                                : 1;
        return width;
    }
    // Two-digit days and months at their widest; month and weekday names
    // differ in length, so a form with names tries every month.
    const QString format = localeDateFormat(m_form);
    const int months = format.contains(QLatin1String("MMM")) || format.contains(QLatin1String("ddd")) ? 12 : 1;
    qsizetype width = 0;
    for (int m = 12; m > 12 - months; --m)
        width = qMax(width, QLocale().toString(QDate(2000, m, 28), format).size());
    return int(width);
}

int Picture::timeWidth() const
{
    if (m_form <= 6) {
        int width = 0;
        for (const char16_t *c = kTimeForms[m_form - 1]; *c; ++c)
            width += (*c == u':') ? 1 : 2;
        return width;
    }
    const QString f = localeTimeFormat(m_form);
    return int(qMax(QLocale().toString(QTime(12, 59, 59), f).size(), QLocale().toString(QTime(23, 59, 59), f).size()));
}

QString Picture::formatDate(int day) const
{
    if (!DayNumber::isValid(day))
        return {};
    if (m_form >= 17)
        return QLocale().toString(DayNumber::toQDate(day), localeDateFormat(m_form));
    const int y = DayNumber::year(day), m = DayNumber::month(day), d = DayNumber::day(day);
    QString out;
    out.reserve(m_width);
    for (const char16_t *c = kDateForms[m_form - 1]; *c; ++c) {
        switch (*c) {
        case u'm': appendTwoDigits(out, m); break;
        case u'd': appendTwoDigits(out, d); break;
        case u'y': appendTwoDigits(out, y % 100); break;
        case u'Y': // valid dates lie in the years 1801 to 9999
            appendTwoDigits(out, y / 100);
            appendTwoDigits(out, y % 100);
            break;
        case u'a': out += english().monthName(m, QLocale::ShortFormat); break;
        case u'A': out += english().monthName(m); break;
        case u'/': out += m_separator.isNull() ? QChar(u'/') : m_separator; break;
        default: out += QChar(*c); break;
        }
    }
    return out;
}

QString Picture::formatTime(int time) const
{
    const QTime t = TimeNumber::toQTime(time);
    if (!t.isValid())
        return {};
    if (m_form >= 7)
        return QLocale().toString(t, localeTimeFormat(m_form));
    QString out;
    for (const char16_t *c = kTimeForms[m_form - 1]; *c; ++c) {
        switch (*c) {
        case u'h': appendTwoDigits(out, t.hour()); break;
        case u'g': out += QString::number(t.hour() % 12 == 0 ? 12 : t.hour() % 12); break;
        case u'm': appendTwoDigits(out, t.minute()); break;
        case u's': appendTwoDigits(out, t.second()); break;
        case u'X': out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case u':': out += m_separator.isNull() ? QChar(u':') : m_separator; break;
        default: break;
        }
    }
    return out;
}

std::optional<int> Picture::parseDate(QStringView shown, QString *error) const
{
    // Read through views of the text: an import reads a date from every
    // row, and nothing here needs text of its own but the message.
    const QStringView s = shown.trimmed();
    if (s.isEmpty())
        return DayNumber::NoDate;
    auto fail = [&]() -> std::optional<int> {
        setError(error, QStringLiteral("\"%1\" is not a date in the form %2.").arg(s.toString(), dateHint(m_form)));
        return std::nullopt;
    };
    const DateFields fields = dateFields(m_form);

    // Words and numbers of the text; every other character separates them.
    QVarLengthArray<QStringView, 8> numbers, words;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        qsizetype j = i;
        if (isDigit(c)) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            numbers << s.sliced(i, j - i);
        } else if (c.isLetter()) {
            while (j < s.size() && s[j].isLetter())
                ++j;
            words << s.sliced(i, j - i);
        } else {
            j = i + 1;
        }
        i = j;
    }

    qsizetype numeric = 0;
    bool wantsName = false;
    for (const DateField &f : fields) {
        if (f.name)
            wantsName = true;
        else
            ++numeric;
    }

    // A run of digits without separators ("122824", "20241228") is split by
    // position: two digits for day and month, the rest for the year.
    if (numbers.size() == 1 && words.isEmpty() && !wantsName && numeric > 1) {
        const QStringView run = numbers.front();
        numbers.clear();
        const qsizetype yearDigits = run.size() - 2 * (numeric - 1);
        if (yearDigits != 2 && yearDigits != 4)
            return fail();
        qsizetype at = 0;
        for (const DateField &f : fields) {
            const qsizetype n = f.kind == 'y' ? yearDigits : 2;
            numbers << run.mid(at, n);
            at += n;
        }
    }

    int day = 1, month = 0, year = 0;
    bool haveYear = false;
    qsizetype ni = 0;
    int wordMonths = 0;
    for (const QStringView w : std::as_const(words)) {
        const int m = wantsName ? monthFromName(w.toString()) : 0;
        if (m > 0 && wordMonths == 0) {
            month = m;
            ++wordMonths;
        } else if (m_form != 18) {
            return fail(); // a weekday name is allowed in the long form only
        }
    }
    if (numbers.size() != numeric || (wantsName && wordMonths != 1))
        return fail();
    for (const DateField &f : fields) {
        if (f.name)
            continue;
        const QStringView t = numbers[ni++];
        if (t.size() > 4)
            return fail();
        int v = 0; // digits only (see above), four at most
        for (const QChar c : t)
            v = v * 10 + (c.unicode() - u'0');
        if (f.kind == 'd')
            day = v;
        else if (f.kind == 'm')
            month = v;
        else {
            year = t.size() <= 2 ? windowYear(v) : v;
            haveYear = true;
        }
    }
    // The days of each month in a leap year; 29 February is checked apart.
    static constexpr int MonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!haveYear || month < 1 || month > 12 || day < 1 || day > MonthDays[month - 1]
        || (month == 2 && day == 29 && !QDate::isLeapYear(year)) || year < 1801 || year > 9999)
        return fail();
    return DayNumber::dateNumber(month, day, year);
}

std::optional<int> Picture::parseTime(QStringView shown, QString *error) const
{
    QString s = shown.trimmed().toString().toUpper();
    if (s.isEmpty())
        return TimeNumber::NoTime;
    const QString bad = QStringLiteral("\"%1\" is not a time of day.").arg(shown.trimmed().toString());
    auto fail = [&]() -> std::optional<int> {
        setError(error, bad);
        return std::nullopt;
    };
    if (m_form >= 7) {
        const QTime t = QLocale().toTime(shown.trimmed().toString(), localeTimeFormat(m_form));
        if (t.isValid())
            return TimeNumber::fromQTime(t);
    }
    int half = 0; // 1 AM, 2 PM
    for (const auto &[marker, h] : {std::pair{u"AM", 1}, {u"PM", 2}, {u"A", 1}, {u"P", 2}}) {
        if (s.endsWith(QStringView(marker))) {
            half = h;
            s.chop(QStringView(marker).size());
            break;
        }
    }
    QStringList parts;
    QString run;
    for (QChar c : s) {
        if (isDigit(c)) {
            run += c;
        } else if (c == u':' || c == u'.' || c.isSpace() || c == m_separator) {
            if (!run.isEmpty())
                parts << run;
            run.clear();
        } else {
            return fail();
        }
    }
    if (!run.isEmpty())
        parts << run;
    if (parts.size() == 1 && parts[0].size() > 2) {
        const QString r = parts.takeFirst();
        if (r.size() > 6)
            return fail();
        const qsizetype hourDigits = r.size() % 2 ? 1 : 2;
        parts << r.left(hourDigits) << r.mid(hourDigits, 2);
        if (r.size() > hourDigits + 2)
            parts << r.mid(hourDigits + 2);
    }
    if (parts.isEmpty() || parts.size() > 3
        || std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.size() > 2; }))
        return fail();
    int h = parts[0].toInt();
    const int m = parts.size() > 1 ? parts[1].toInt() : 0;
    const int sec = parts.size() > 2 ? parts[2].toInt() : 0;
    if (half) {
        if (h < 1 || h > 12)
            return fail();
        h = h % 12 + (half == 2 ? 12 : 0);
    }
    if (h > 23 || m > 59 || sec > 59)
        return fail();
    return TimeNumber::fromQTime(QTime(h, m, sec));
}
