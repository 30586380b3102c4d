#pragma once

#include "runtime/runtime_export.h"

#include "decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// Field types as the data files declare them.
enum class FieldType {
    String,  // STRING(size): text of at most `size` UTF-16 code units, stored clipped
    Decimal, // DECIMAL(size, places): exact, size digits of which `places` decimals
    Long,    // LONG: 32-bit signed
    Short,   // SHORT: 16-bit signed
    UShort,  // USHORT: 16-bit unsigned
    Byte,    // BYTE: 0..255
    Date,    // a date field: a day number (see daynumber.h), 0 = no date
};

struct FieldDef
{
    QString name; // without prefix, as written: "Description", "ISO3CODE"
    FieldType type = FieldType::String;
    int size = 0;   // characters of a STRING, digits of a DECIMAL
    int places = 0; // decimal places of a DECIMAL
};

struct KeyDef
{
    QString name;        // without prefix: "KEYDESCRIPTION", "BY_ID"
    QString description; // the text that messages show, e.g. "Product Name"
    QList<int> fields;   // field indexes, in key order (all ascending)
    bool unique = false;
    bool noCase = true;        // compare strings after upper-casing
    bool excludeBlanks = true; // no entry when every component is blank or zero
    bool primary = false;
    bool autoNumber = false;  // the single LONG component is numbered max + 1 on insert
    bool excludeZero = false; // a record whose first component is 0 has no entry
                              // (kept apart from excludeBlanks for keys whose
                              // other components may be blank)
};

// The declaration of one table: a data file, or one table of a multi-table file.
struct RUNTIME_EXPORT TableDef
{
    QString label;  // "Products"; also the SQLite table name
    QString prefix; // "PRO", "ven"
    QList<FieldDef> fields;
    QList<KeyDef> keys;
    QString memoName; // "Memo" when the table has a memo
    int memoSize = 0; // 0: no memo
    int structureNumber = 0;

    bool hasMemo() const { return memoSize > 0; }
    // Finds a field by "PRE:Name" or "Name", ignoring case. -1 when unknown.
    int fieldIndex(QStringView name) const;
    // Finds a key by "PRE:NAME" or "NAME", ignoring case. -1 when unknown.
    int keyIndex(QStringView name) const;
    // "PRO:Description"
    QString qualifiedName(int field) const { return prefix + u':' + fields.at(field).name; }
    // True when the memo is named (e.g. "PRO:Memo"), ignoring case.
    bool isMemoName(QStringView name) const;
};

// One record of a table: a value per field plus the memo, and the id and
// version of the stored row it was read from (0 for a record not yet stored).
//
// Strings are kept clipped (no trailing blanks) and never wider than their
// field; numbers are kept as integers (DECIMAL as scaled units).
class RUNTIME_EXPORT Record
{
public:
    Record() = default;
    explicit Record(const TableDef *def);

    const TableDef *def() const { return m_def; }
    bool isNull() const { return m_def == nullptr; }

    // Text of any field: strings clipped; numbers as plain text ("12.50", "7").
    QString text(int field) const;
    // Sets a STRING field, clipped and cut to its width (in UTF-16 code units,
    // between whole characters: textwidth.h). Returns false when the text was
    // longer than the field (the stored value is then cut).
    // On a numeric field, parses the text; returns false (value unchanged) when it
    // is not a number or does not fit.
    bool setText(int field, QStringView text);

    // LONG, SHORT, USHORT, BYTE, DATE values, and DECIMAL units.
    qint64 number(int field) const;
    // Sets a whole-number field. Returns false (value unchanged) when out of range.
    // On a DECIMAL field the value is a whole number (not units).
    bool setNumber(int field, qint64 value);

    Decimal decimal(int field) const; // any numeric field as a Decimal
    // Sets a numeric field, rounding to its places. Returns false (value
    // unchanged) when the value does not fit the field's digits or range.
    bool setDecimal(int field, const Decimal &value);

    QString memo() const { return m_memo; }
    // Returns false when the text was longer than the memo (it is then cut,
    // as a field is).
    bool setMemo(const QString &text);

    // True when the field is blank (strings) or zero (numbers).
    bool isBlank(int field) const;
    // Whether key `key` of the table holds an entry for the record: not when
    // the key leaves out blank entries and every component is blank, nor
    // when it leaves out a zero first component and that is (the partial
    // index's predicate, StoreSchema::keyPredicate).
    bool inKey(int key) const;

    // Takes the value of `field` in `other`, a record of the same table,
    // writing a text over this record's own storage where that is large
    // enough: a record filled again and again (an import's) then allocates
    // nothing per value.
    void assignValue(int field, const Record &other);
    // Blanks every field and the memo; keeps the row id and version.
    void clear();
    qint64 rowId() const { return m_rowId; }
    void setRowId(qint64 id) { m_rowId = id; }
    // The stored row's version when it was read (0: not read from the store).
    // The store refuses an update when the row's version has moved on since.
    qint64 version() const { return m_version; }
    void setVersion(qint64 v) { m_version = v; }

    // Field values and memo equal (row ids are not compared).
    bool sameValues(const Record &o) const;

    // Raw access for the store: strings in `str`, numbers in `num`.
    const QString &rawString(int field) const { return m_cells[size_t(field)].str; }
    void setRawString(int field, QString s) { m_cells[size_t(field)].str = std::move(s); }
    void setRawNumber(int field, qint64 n) { m_cells[size_t(field)].num = n; }
    void setRawMemo(QString s) { m_memo = std::move(s); }

    // Checks a value against a field's declared range.
    static bool numberFits(const FieldDef &f, qint64 value);

private:
    struct Cell
    {
        QString str;
        qint64 num = 0;
    };
    const TableDef *m_def = nullptr;
    std::vector<Cell> m_cells;
    QString m_memo;
    qint64 m_rowId = 0;
    qint64 m_version = 0;
};

// Removes trailing blanks, as the runtime's CLIP does.
RUNTIME_EXPORT QString clipped(QStringView s);
// The same, as a view of `s`.
RUNTIME_EXPORT QStringView clippedView(QStringView s);
