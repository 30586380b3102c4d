#pragma once

#include <QString>
#include <QStringList>

// An INI file with the semantics of the Windows profile functions: section
// and key names compare without regard to case, values are kept verbatim
// (backslashes are not escapes; blanks around a value are dropped), and a
// write keeps every other section, key and comment as it was.
//
// Every call reads the file afresh, so two programs sharing a file see each
// other's writes. A write replaces the file atomically.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // The value, or `fallback` when the file, section or key is missing.
    QString value(QStringView section, QStringView key, const QString &fallback = QString()) const;
    // The value read as a whole number, or `fallback` when missing or not a number.
    long long number(QStringView section, QStringView key, long long fallback = 0) const;
    bool contains(QStringView section, QStringView key) const;

    // Sets a value, creating the file, section or key as needed. Returns false
    // when the file could not be written.
    bool setValue(QStringView section, QStringView key, const QString &value);
    bool setNumber(QStringView section, QStringView key, long long value)
    {
        return setValue(section, key, QString::number(value));
    }
    bool removeKey(QStringView section, QStringView key);
    bool removeSection(QStringView section);

    QStringList sections() const;
    QStringList keys(QStringView section) const;

private:
    QString m_path;
};
