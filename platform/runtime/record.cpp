/*
 * Implements name lookup for table declarations and value storage for records. A name is matched
 * ignoring case once an optional "PREFIX:" is stripped, and a prefix other than the table's makes
 * the name unknown. A record holds one cell per field, either a string or a 64-bit number. Numeric
 * setters route through setDecimal, which rescales to the field's places and checks numberFits
 * before anything is stored. String and memo setters cut text to width and, through writeInPlace,
 * reuse the cell's own buffer when it is unshared and large enough.
 */
#include "record.h"

#include "textwidth.h"

#include <algorithm>
#include <cstring>
#include <limits>

QString clipped(QStringView s) { return clippedView(s).toString(); }

QStringView clippedView(QStringView s)
{
    qsizetype n = s.size();
    // Only U+0020 counts as a blank, so tabs stay: "ab \t" is kept whole, "ab  " gives "ab", and
    // all blanks give an empty view.
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

namespace {

// Puts `text` into `s` in s's own storage, when that is not shared and large
// enough: a record filled again and again (an import's) then allocates
// nothing per value. False (s unchanged) when it is not. `text` may view s.
bool writeInPlace(QString &s, QStringView text)
{
    const qsizetype n = text.size();
    if (!s.isDetached() || s.capacity() < n)
        return false;
    const auto at = [](const QChar *p) { return quintptr(p); };
    const QChar *from = text.data();
    // Compares addresses to detect text that views s itself; memmove copes with the overlap that
    // memcpy would not.
    if (at(from) >= at(s.constData()) && at(from) < at(s.constData() + s.size())) {
        // A part of s itself: moved to the front before s is cut there.
        std::memmove(s.data(), from, size_t(n) * sizeof(QChar));
        s.truncate(n);
        return true;
    }
    if (s.size() != n)
        s.resize(n);
    if (n > 0)
        std::memcpy(s.data(), from, size_t(n) * sizeof(QChar));
    return true;
}

// "pro:Name" with prefix "PRO" gives "Name", a name without a colon is returned whole, and a
// different prefix gives an empty view, which every caller treats as unknown (as does "PRO:").
QStringView stripPrefix(QStringView name, const QString &prefix)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return name;
    if (name.left(colon).compare(prefix, Qt::CaseInsensitive) != 0)
        return {};
    return name.mid(colon + 1);
}

} // namespace

int TableDef::fieldIndex(QStringView name) const
{
    // Trimming first lets " PRO:Name " match; the first field with the name wins.
    const QStringView bare = stripPrefix(name.trimmed(), prefix);
    if (bare.isEmpty())
        return -1;
    for (int i = 0; i < fields.size(); ++i)
        if (bare.compare(fields[i].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TableDef::keyIndex(QStringView name) const
{
    const QStringView bare = stripPrefix(name.trimmed(), prefix);
    if (bare.isEmpty())
        return -1;
    for (int i = 0; i < keys.size(); ++i)
        if (bare.compare(keys[i].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TableDef::isMemoName(QStringView name) const
{
    if (!hasMemo())
        return false;
    const QStringView bare = stripPrefix(name.trimmed(), prefix);
    return !bare.isEmpty() && bare.compare(memoName, Qt::CaseInsensitive) == 0;
}

Record::Record(const TableDef *def)
    : m_def(def)
    , m_cells(size_t(def->fields.size()))
{ }

bool Record::numberFits(const FieldDef &f, qint64 v)
{
    switch (f.type) {
    case FieldType::Long:
    // A date shares the 32-bit range of LONG.
    case FieldType::Date: return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    case FieldType::Short: return v >= -32768 && v <= 32767;
    case FieldType::UShort: return v >= 0 && v <= 65535;
    case FieldType::Byte: return v >= 0 && v <= 255;
    // v is taken as scaled units: with places 2, v = 12345 means 123.45 and must fit size digits.
    case FieldType::Decimal: return Decimal(v, f.places).fits(f.size, f.places);
    case FieldType::String: return false;
    }
    return false;
}

QString Record::text(int field) const
{
    const FieldDef &f = m_def->fields.at(field);
    const Cell &c = m_cells[size_t(field)];
    switch (f.type) {
    case FieldType::String: return c.str;
    case FieldType::Decimal: return Decimal(c.num, f.places).toString();
    default: return QString::number(c.num);
    }
}

bool Record::setText(int field, QStringView text)
{
    const FieldDef &f = m_def->fields.at(field);
    if (f.type == FieldType::String) {
        QStringView s = clippedView(text);
        // Width is measured after clipping, so "abc   " still fits STRING(3) and returns true.
        const bool fits = s.size() <= f.size;
        if (!fits)
            s = clippedView(cutToWidth(s, f.size));
        QString &cell = m_cells[size_t(field)].str;
        if (!writeInPlace(cell, s))
            cell = s.toString();
        return fits;
    }
    // Unparsable text leaves the value unchanged and returns false; parsed text gets the rounding
    // and range checks of setDecimal.
    auto d = Decimal::parse(text);
    return d && setDecimal(field, *d);
}

qint64 Record::number(int field) const { return m_cells[size_t(field)].num; }

bool Record::setNumber(int field, qint64 value)
{
    const FieldDef &f = m_def->fields.at(field);
    // A whole number on a DECIMAL: 7 in DECIMAL(5,2) is stored as 700 units.
    if (f.type == FieldType::Decimal)
        return setDecimal(field, Decimal::fromInt(value));
    if (f.type == FieldType::String || !numberFits(f, value))
        return false;
    m_cells[size_t(field)].num = value;
    return true;
}

Decimal Record::decimal(int field) const
{
    const FieldDef &f = m_def->fields.at(field);
    if (f.type == FieldType::String) {
        auto d = Decimal::parse(m_cells[size_t(field)].str);
        // Unparsable string text reads as a default Decimal.
        return d ? *d : Decimal();
    }
    return Decimal(m_cells[size_t(field)].num, f.type == FieldType::Decimal ? f.places : 0);
}

bool Record::setDecimal(int field, const Decimal &value)
{
    const FieldDef &f = m_def->fields.at(field);
    if (f.type == FieldType::String) {
        return setText(field, value.toString());
    }
    const int places = f.type == FieldType::Decimal ? f.places : 0;
    // The cell is written only after both the rescale and numberFits succeed, so a failure leaves
    // the old value.
    auto r = value.rescaled(places);
    if (!r)
        return false;
    if (!numberFits(f, r->units()))
        return false;
    m_cells[size_t(field)].num = r->units();
    return true;
}

bool Record::setMemo(const QString &text)
{
    // Unlike fields, the memo is not clipped; only its length is checked.
    if (text.size() <= m_def->memoSize) {
        if (!writeInPlace(m_memo, text))
            m_memo = text;
        return true;
    }
    const QStringView cut = cutToWidth(text, m_def->memoSize);
    if (!writeInPlace(m_memo, cut))
        m_memo = cut.toString();
    return false;
}

bool Record::isBlank(int field) const
{
    const FieldDef &f = m_def->fields.at(field);
    return f.type == FieldType::String ? m_cells[size_t(field)].str.isEmpty() : m_cells[size_t(field)].num == 0;
}

bool Record::inKey(int key) const
{
    const KeyDef &k = m_def->keys.at(key);
    if (k.fields.isEmpty())
        return true;
    // Only the first component is tested for zero.
    if (k.excludeZero && isBlank(k.fields.first()))
        return false;
    // With excludeBlanks, one non-blank component is enough for an entry.
    return !k.excludeBlanks || std::any_of(k.fields.begin(), k.fields.end(), [this](int f) { return !isBlank(f); });
}

void Record::assignValue(int field, const Record &other)
{
    Cell &cell = m_cells[size_t(field)];
    const Cell &from = other.m_cells[size_t(field)];
    // The number is always copied, and the string only when one side holds text; other must share
    // the table, since its cells are indexed by the same field.
    cell.num = from.num;
    if (cell.str.isEmpty() && from.str.isEmpty())
        return; // a number's, as a rule
    if (!writeInPlace(cell.str, from.str))
        cell.str = from.str;
}

void Record::clear()
{
    for (Cell &c : m_cells) {
        c.str.clear();
        c.num = 0;
    }
    m_memo.clear();
}

bool Record::sameValues(const Record &o) const
{
    // Tables are compared by pointer; row id and version are left out.
    if (m_def != o.m_def || m_memo != o.m_memo)
        return false;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].str != o.m_cells[i].str || m_cells[i].num != o.m_cells[i].num)
            return false;
    return true;
}
