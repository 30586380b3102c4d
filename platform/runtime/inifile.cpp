#include "inifile.h"

#include <QFile>
#include <QSaveFile>

namespace {

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString all = QString::fromUtf8(f.readAll());
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = all.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

// "[name]" -> name; empty view when the line is not a section header.
QStringView sectionName(QStringView line)
{
    line = line.trimmed();
    if (line.size() < 2 || line.front() != u'[')
        return {};
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return {};
    return line.mid(1, close - 1).trimmed();
}

bool isSection(QStringView line) { return line.trimmed().startsWith(u'['); }

// Splits "key=value"; false for comments and lines without '='.
bool splitEntry(QStringView line, QStringView *key, QStringView *value)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty() || t.front() == u';')
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

bool same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index of the section's header line, or -1.
qsizetype findSection(const QStringList &lines, QStringView section)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isSection(lines[i]) && same(sectionName(lines[i]), section))
            return i;
    return -1;
}

// Index just past the section's last line.
qsizetype sectionEnd(const QStringList &lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && !isSection(lines[i]))
        ++i;
    return i;
}

qsizetype findKey(const QStringList &lines, qsizetype header, QStringView key)
{
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QStringView k, v;
        if (splitEntry(lines[i], &k, &v) && same(k, key))
            return i;
    }
    return -1;
}

} // namespace

QString IniFile::value(QStringView section, QStringView key, const QString &fallback) const
{
    const QStringList lines = readLines(m_path);
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return fallback;
    const qsizetype i = findKey(lines, h, key);
    if (i < 0)
        return fallback;
    QStringView k, v;
    splitEntry(lines[i], &k, &v);
    return v.toString();
}

long long IniFile::number(QStringView section, QStringView key, long long fallback) const
{
    bool ok = false;
    const long long n = value(section, key).toLongLong(&ok);
    return ok ? n : fallback;
}

bool IniFile::contains(QStringView section, QStringView key) const
{
    const QStringList lines = readLines(m_path);
    const qsizetype h = findSection(lines, section);
    return h >= 0 && findKey(lines, h, key) >= 0;
}

bool IniFile::setValue(QStringView section, QStringView key, const QString &value)
{
    QStringList lines = readLines(m_path);
    const QString entry = key.toString() + u'=' + value;
    qsizetype h = findSection(lines, section);
    if (h < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << u'[' + section.toString() + u']' << entry;
        return writeLines(m_path, lines);
    }
    const qsizetype i = findKey(lines, h, key);
    if (i >= 0) {
        lines[i] = entry;
    } else {
        // After the section's last non-blank line, so blank separators stay put.
        qsizetype at = sectionEnd(lines, h);
        while (at > h + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    return writeLines(m_path, lines);
}

bool IniFile::removeKey(QStringView section, QStringView key)
{
    QStringList lines = readLines(m_path);
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return true;
    const qsizetype i = findKey(lines, h, key);
    if (i < 0)
        return true;
    lines.removeAt(i);
    return writeLines(m_path, lines);
}

bool IniFile::removeSection(QStringView section)
{
    QStringList lines = readLines(m_path);
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return true;
    lines.remove(h, sectionEnd(lines, h) - h);
    return writeLines(m_path, lines);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString &l : readLines(m_path))
        if (isSection(l))
            out << sectionName(l).toString();
    return out;
}

QStringList IniFile::keys(QStringView section) const
{
    const QStringList lines = readLines(m_path);
    const qsizetype h = findSection(lines, section);
    QStringList out;
    if (h < 0)
        return out;
    const qsizetype end = sectionEnd(lines, h);
    for (qsizetype i = h + 1; i < end; ++i) {
        QStringView k, v;
        if (splitEntry(lines[i], &k, &v))
            out << k.toString();
    }
    return out;
}
