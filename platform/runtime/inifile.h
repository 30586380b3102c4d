#pragma once

#include "runtime/runtime_export.h"

#include "result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One change of IniFile::apply(): sets `key` of `section` to `value`, or,
// without a value, removes the key.
struct IniChange
{
    QString section;
    QString key;
    std::optional<QString> value;
};

// An INI file with the semantics of the Windows profile functions: section
// and key names compare without regard to case and to blanks around them
// (in the file and in the arguments; a write stores them without those
// blanks), values are kept verbatim
// (backslashes are not escapes; blanks around a value are dropped), and a
// write keeps every other section, key and comment as it was.
//
// Every call reads the file afresh, so two programs sharing a file see each
// other's writes. A write replaces the file atomically and keeps its line
// ends. Files are written in UTF-8; a file that is not valid UTF-8 (ANSI
// text from Windows) is read as Latin-1, so its other entries survive a write.
// Only regular files are read: a name that is a named pipe, a device or a
// folder reads as a missing file, and no write replaces it.
class RUNTIME_EXPORT IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path)
        : m_path(std::move(path))
    { }

    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // The value, or `fallback` when the file, section or key is missing.
    QString value(QStringView section, QStringView key, const QString &fallback = QString()) const;
    // The value read as a whole number, or `fallback` when missing or not a number.
    long long number(QStringView section, QStringView key, long long fallback = 0) const;
    bool contains(QStringView section, QStringView key) const;

    // Sets a value, creating the file, section or key as needed. A failure,
    // changing nothing:
    // - AccessDenied (detail: the path) when the file exists but cannot be
    //   read, or is not a regular file;
    // - FileSystemError (detail: the system's reason, naming the file) when
    //   it cannot be written;
    // - InvalidRecordDeclaration (detail: the key, or the section for "]")
    //   when the text would change the file's layout: a line break anywhere,
    //   "=" in the key, "]" in the section, an empty key.
    [[nodiscard]] Result<> setValue(QStringView section, QStringView key, const QString &value);
    // Sets several values of one section in one write of the file; a
    // failure, changing nothing, as setValue() says for any of them.
    [[nodiscard]] Result<> setValues(QStringView section, const QList<std::pair<QString, QString>> &entries);
    // Makes every change, in any sections, in one write of the file (none
    // when only keys that are not there are removed); a failure, changing
    // nothing, as setValue() says for any of them.
    [[nodiscard]] Result<> apply(const QList<IniChange> &changes);
    [[nodiscard]] Result<> setNumber(QStringView section, QStringView key, long long value)
    {
        return setValue(section, key, QString::number(value));
    }
    // Ok when the entry is gone (also when it was not there); a failure, as
    // setValue() says, when the file could not be read or written.
    [[nodiscard]] Result<> removeKey(QStringView section, QStringView key);
    [[nodiscard]] Result<> removeSection(QStringView section);

    // Tells the user (the stock message "Settings Not Saved", naming this
    // file and the reason) that a write of this file failed with `failure`;
    // nothing when it is Ok.
    void reportUnsaved(const Result<> &failure) const;

    QStringList sections() const;
    QStringList keys(QStringView section) const;

private:
    QString m_path;
};
