#include "inifile.h"

#include "filereplace.h"
#include "regularfile.h"
#include "stockmessages.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The lines of a file, and how it ended them. `readable` is false when the
// file exists but could not be read: a write must then leave it alone rather
// than replace it with just the new entry.
struct Lines
{
    QStringList lines;
    bool crlf = true; // a new file gets the Windows line ends
    bool readable = true;
};

// Opens the file for reading only when it is a regular file. A named pipe,
// device or folder of that name is never opened (reading a pipe would wait
// for a writer for ever): it reads as missing, and *other is set so that no
// write replaces it.
bool openRegular(QFile *f, bool *other)
{
    const Result<> opened = openRegularFile(*f, f->fileName());
    *other = !opened && opened.code != StoreCode::FileNotFound;
    return opened.ok();
}

Lines readLines(const QString &path)
{
    Lines out;
    QFile f(path);
    bool other = false;
    if (!openRegular(&f, &other)) {
        out.readable = !other;
        return out;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        out.readable = false;
        return out;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Files written on Windows may hold ANSI text; read it as Latin-1 so that
    // its characters survive a rewrite instead of turning into U+FFFD.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString all = utf8(bytes);
    if (utf8.hasError())
        all = QString::fromLatin1(bytes);
    out.crlf = all.contains(QLatin1String("\r\n")) || !all.contains(u'\n');
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.lines = all.split(u'\n');
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast();
    return out;
}

Result<> writeLines(const QString &path, const Lines &in)
{
    FileReplacement f({path}, false);
    if (Result<> opened = f.open(); !opened)
        return opened;
    const QByteArray end = in.crlf ? "\r\n" : "\n";
    QByteArray out;
    for (const QString &l : in.lines) {
        out += l.toUtf8();
        out += end;
    }
    if (f.file().write(out) != out.size())
        return StoreError(StoreCode::FileSystemError, QStringLiteral("%1 (%2)").arg(f.file().errorString(), path));
    return f.commit();
}

// The failure of a write to a file that exists but cannot be read.
StoreError unreadable(const QString &path) { return StoreError(StoreCode::AccessDenied, path); }

// A name or value that would change the file's structure when written:
// a line break anywhere, "=" in a key, "]" in a section name.
bool breaksLayout(QStringView text, QChar special)
{
    return text.contains(u'\n') || text.contains(u'\r') || (!special.isNull() && text.contains(special));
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

// Index of the section's header line, or -1. Blanks around the name are
// not part of it, in the file or in the argument.
qsizetype findSection(const QStringList &lines, QStringView section)
{
    section = section.trimmed();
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

// Index of the key's line in the section, or -1. Blanks around the key are
// not part of it, in the file or in the argument.
qsizetype findKey(const QStringList &lines, qsizetype header, QStringView key)
{
    key = key.trimmed();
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
    const QStringList lines = readLines(m_path).lines;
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
    const QStringList lines = readLines(m_path).lines;
    const qsizetype h = findSection(lines, section);
    return h >= 0 && findKey(lines, h, key) >= 0;
}

namespace {

// Puts `key=value` into `section` of `lines` (the section made when
// missing); the caller has checked that the texts keep the file's layout.
void placeEntry(QStringList &lines, QStringView section, QStringView key, const QString &value)
{
    // Written without the blanks around the names, as they are matched.
    const QString entry = key.trimmed().toString() + u'=' + value;
    qsizetype h = findSection(lines, section);
    if (h < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << u'[' + section.trimmed().toString() + u']' << entry;
        return;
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
}

} // namespace

Result<> IniFile::setValue(QStringView section, QStringView key, const QString &value)
{
    return apply({{section.toString(), key.toString(), value}});
}

Result<> IniFile::setValues(QStringView section, const QList<std::pair<QString, QString>> &entries)
{
    QList<IniChange> changes;
    changes.reserve(entries.size());
    for (const auto &[key, value] : entries)
        changes.append({section.toString(), key, value});
    return apply(changes);
}

Result<> IniFile::removeKey(QStringView section, QStringView key)
{
    return apply({{section.toString(), key.toString(), std::nullopt}});
}

Result<> IniFile::apply(const QList<IniChange> &changes)
{
    for (const IniChange &c : changes) {
        if (!c.value)
            continue; // a key that is not there is removed already
        if (breaksLayout(c.section, u']'))
            return StoreError(StoreCode::InvalidRecordDeclaration, c.section);
        if (c.key.trimmed().isEmpty() || breaksLayout(c.key, u'=') || breaksLayout(*c.value, QChar()))
            return StoreError(StoreCode::InvalidRecordDeclaration, c.key);
    }
    Lines file = readLines(m_path);
    if (!file.readable)
        return unreadable(m_path);
    bool changed = false;
    for (const IniChange &c : changes) {
        if (c.value) {
            placeEntry(file.lines, c.section, c.key, *c.value);
            changed = true;
        } else if (const qsizetype h = findSection(file.lines, c.section); h >= 0) {
            if (const qsizetype i = findKey(file.lines, h, c.key); i >= 0) {
                file.lines.removeAt(i);
                changed = true;
            }
        }
    }
    return changed ? writeLines(m_path, file) : Result<>();
}

Result<> IniFile::removeSection(QStringView section)
{
    Lines file = readLines(m_path);
    if (!file.readable)
        return unreadable(m_path);
    const qsizetype h = findSection(file.lines, section);
    if (h < 0)
        return {};
    file.lines.remove(h, sectionEnd(file.lines, h) - h);
    return writeLines(m_path, file);
}

void IniFile::reportUnsaved(const Result<> &failure) const
{
    if (failure.ok())
        return;
    ErrorContext ctx;
    ctx.file = m_path;
    ctx.errorCode = failure.code;
    // The message names the file already: a detail that is only its path is left out.
    ctx.errorText = failure.detail == m_path ? failure.text() : failure.message();
    (void)messages().throwMessage(Msg::SettingsNotSaved, ctx); // an Ok button only
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString &l : readLines(m_path).lines)
        if (isSection(l))
            out << sectionName(l).toString();
    return out;
}

QStringList IniFile::keys(QStringView section) const
{
    const QStringList lines = readLines(m_path).lines;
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
