#include "tablecopy.h"

#include <QStringEncoder>
#include <algorithm>
#include <sqlite3.h>

using SqlitePages::Value;

namespace {

// The text of a column of a UTF-16 file as SQLite holds it, every character
// kept, a leading U+FEFF too (SQLite passes it on only this way: handed on as
// UTF-16, its first character is taken for a byte-order mark and dropped).
QStringView text16(sqlite3_stmt *row, int column)
{
    return QStringView(static_cast<const char16_t *>(sqlite3_column_text16(row, column)),
                       sqlite3_column_bytes16(row, column) / 2);
}

} // namespace

bool isDuplicate(int rc) { return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY; }

TableCopy::TableCopy(sqlite3 *from, sqlite3 *to, const PageRecovery::Table &shape, const PageRecovery &pages,
                     bool sqliteReadsPages)
    : m_from(from)
    , m_to(to)
    , m_table(shape.name)
    , m_pages(pages)
    , m_sqliteReadsPages(sqliteReadsPages)
{
    m_columns = int(shape.columns.size());
    const QList<StoreSchema::ColumnDecl> made = StoreSchema::tableColumns(to, shape.name);
    QByteArray read, names, params;
    for (int i = 0; i < m_columns; ++i) {
        const PageRecovery::Column &c = shape.columns.at(i);
        read += StoreSchema::quote(c.name) + ", ";
        if (c.kind == PageRecovery::Column::RowId)
            m_idColumn = i;
        if (std::any_of(made.cbegin(), made.cend(), [&](const StoreSchema::ColumnDecl &m) {
                return m.name.compare(c.name, Qt::CaseInsensitive) == 0;
            })) {
            m_take << i;
            names += StoreSchema::quote(c.name) + ", ";
            params += '?' + QByteArray::number(m_take.size()) + ", ";
        }
    }
    // A table whose record number has no column of its own is given it as
    // rowid.
    if (m_idColumn < 0) {
        names += "rowid, ";
        params += '?' + QByteArray::number(m_take.size() + 1) + ", ";
    }
    names.chop(2);
    params.chop(2);
    const QByteArray t = StoreSchema::quote(shape.name);
    // No statement (none ready) where SQLite's reading is not followed.
    const QByteArray select = sqliteReadsPages ? "SELECT " + read + "rowid FROM " + t : QByteArray();
    m_scan = std::make_unique<Statement>(from, select.isEmpty() ? select : select + " WHERE rowid > ?1 ORDER BY rowid");
    m_probe = std::make_unique<Statement>(from, select.isEmpty() ? select : select + " WHERE rowid = ?1");
    m_insert = std::make_unique<Statement>(to, "INSERT INTO " + t + '(' + names + ") VALUES(" + params + ')');
    m_kept = std::make_unique<Statement>(to, "SELECT 1 FROM " + t + " WHERE rowid = ?1");
}

void TableCopy::readNames(const QList<IndexScan> &scans)
{
    // SQLite reading other bytes than the pages would name records that
    // were never there.
    if (!m_sqliteReadsPages)
        return;
    for (const IndexScan &scan : scans) {
        Statement ids(m_from, scan.sql);
        int rc = SQLITE_ERROR;
        while (ids.ok() && (rc = sqlite3_step(ids.s)) == SQLITE_ROW)
            m_named.insert(sqlite3_column_int64(ids.s, 0));
        m_countKnown = m_countKnown || (rc == SQLITE_DONE && !scan.partial);
    }
    // SQLite counts the cells of the leaves its tree reaches: the count
    // holds only where the tree is whole (no page reached twice, none lost).
    if (onPages() && !m_pages.treeWhole(m_table))
        return;
    Statement count(m_from, "SELECT count(*) FROM " + StoreSchema::quote(m_table) + " NOT INDEXED");
    if (count.ok() && sqlite3_step(count.s) == SQLITE_ROW) {
        m_held = sqlite3_column_int64(count.s, 0);
        m_heldKnown = m_countKnown = true;
    }
}

bool TableCopy::copyBySql()
{
    if (!readable())
        return true;
    // Where SQLite stops at an unreadable page, it goes on from the next
    // record number that something names.
    QList<qint64> resumeAt = m_pages.wholeNumbers(m_table);
    resumeAt += QList<qint64>(m_named.cbegin(), m_named.cend());
    std::sort(resumeAt.begin(), resumeAt.end());
    qint64 pos = 0; // record numbers start at 1
    for (;;) {
        sqlite3_bind_int64(m_scan->s, 1, pos);
        int rc;
        while ((rc = sqlite3_step(m_scan->s)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(m_scan->s, m_columns);
            // The b-tree gives its records in order: a number that does not
            // rise is a damaged cell's, and reading on from it would read
            // the same records again.
            if (id <= pos) {
                ++m_misread;
                continue;
            }
            // A row the pages do not hold as it is tells no place to read on from.
            const Row copied = copyRow(m_scan->s);
            if (copied == Row::NotWritten)
                return false;
            if (copied == Row::Copied)
                pos = id;
        }
        sqlite3_reset(m_scan->s);
        if (rc == SQLITE_DONE)
            return true;
        // Past the unreadable page: the next named record number that can
        // be read (a record, or a readable place without one).
        bool resumed = false;
        for (auto next = std::upper_bound(resumeAt.cbegin(), resumeAt.cend(), pos); !resumed && next != resumeAt.cend();
             ++next) {
            const qint64 id = *next;
            sqlite3_bind_int64(m_probe->s, 1, id);
            rc = sqlite3_step(m_probe->s);
            const bool written = rc != SQLITE_ROW || copyRow(m_probe->s) != Row::NotWritten;
            sqlite3_reset(m_probe->s);
            if (!written)
                return false;
            pos = id;
            resumed = rc == SQLITE_ROW || rc == SQLITE_DONE;
        }
        if (!resumed)
            return true;
    }
}

bool TableCopy::addFromPages()
{
    return m_pages.forEachRecord(m_table, [&](qint64 rowid, const QList<Value> &values, bool cut) {
        if (isKept(rowid) || m_refused.contains(rowid))
            return true;
        for (int j = 0; j < m_take.size(); ++j)
            if (m_take[j] != m_idColumn)
                bindValue(j + 1, values[m_take[j]]);
        bindId(rowid);
        const qint64 before = kept();
        if (!insert(rowid, cut))
            return false;
        if (values.size() > m_columns && kept() > before)
            ++m_unplaced;
        return true;
    });
}

void TableCopy::count()
{
    const RecordCount::Keeping keeping = m_pages.keeping(m_table);
    RecordCount::Taken taken;
    taken.kept = [&](qint64 id) { return isKept(id); };
    taken.keptCount = kept();
    taken.refused = m_refused;
    taken.named = m_named;
    taken.namesAll = m_countKnown;
    taken.held = m_heldKnown ? m_held : -1;
    taken.inLostPlaces = m_pages.lostNumbers(m_table);
    // A place too wide to count is one record lost at least, where nothing
    // of it was found or named.
    for (const SqlitePages::RowidRange &range : m_pages.openLost(m_table)) {
        const bool named = std::any_of(m_named.cbegin(), m_named.cend(), [&](qint64 id) { return range.contains(id); });
        taken.openLost += !named && !m_pages.foundIn(m_table, range);
    }
    taken.untold = !m_pages.treeRead(m_table) || !m_pages.openLost(m_table).isEmpty() || m_pages.placesUntold(m_table);
    taken.damaged = onPages() ? m_pages.damaged(m_table) : m_misread;
    const RecordCount::LostCount lost = RecordCount::countLost(keeping, taken);
    m_lost = lost.lost;
    m_countKnown = lost.countKnown;
    m_mayBeShort = lost.mayBeShort;
}

TableCounts TableCopy::counts() const
{
    return TableCounts{kept(),
                       cutRecords(),
                       m_unplaced,
                       m_duplicates,
                       m_refused.size() - m_duplicates,
                       m_lost,
                       m_countKnown,
                       m_mayBeShort,
                       qint64(m_pages.keeping(m_table).setAside.size())};
}

QList<qint64> TableCopy::cutRecords() const
{
    QList<qint64> records(m_cut.cbegin(), m_cut.cend());
    std::sort(records.begin(), records.end());
    return records;
}

// Copies the row SQLite read when the pages hold it whole as it is (or hold
// nothing of the table to tell by).
TableCopy::Row TableCopy::copyRow(sqlite3_stmt *row)
{
    const qint64 id = sqlite3_column_int64(row, m_columns);
    if (onPages() ? !m_pages.holds(m_table, id, storedValues(row)) : !m_sqliteReadsPages)
        return Row::NotTaken;
    const bool utf16 = m_pages.encoding() == 2 || m_pages.encoding() == 3;
    for (int j = 0; j < m_take.size(); ++j) {
        const int i = m_take[j];
        if (i == m_idColumn)
            continue;
        if (utf16 && sqlite3_column_type(row, i) == SQLITE_TEXT) {
            const QByteArray utf8 = text16(row, i).toUtf8();
            sqlite3_bind_text(m_insert->s, j + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_value(m_insert->s, j + 1, sqlite3_column_value(row, i));
        }
    }
    bindId(id);
    return insert(id, false) ? Row::Copied : Row::NotWritten;
}

// Binds the record number: to its own column, or as rowid.
void TableCopy::bindId(qint64 id)
{
    const qsizetype at = m_idColumn >= 0 ? m_take.indexOf(m_idColumn) : m_take.size();
    if (at >= 0)
        sqlite3_bind_int64(m_insert->s, int(at + 1), id);
}

// The values of the row SQLite read as its record stores them.
QList<Value> TableCopy::storedValues(sqlite3_stmt *row) const
{
    QList<Value> values;
    values.reserve(m_columns);
    for (int i = 0; i < m_columns; ++i)
        values << (i == m_idColumn ? Value() : storedValue(row, i, m_pages.encoding()));
    return values;
}

Value storedValue(sqlite3_stmt *row, int column, int encoding)
{
    Value v;
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        v.kind = Value::Integer;
        v.integer = sqlite3_column_int64(row, column);
        break;
    case SQLITE_FLOAT:
        v.kind = Value::Real;
        v.real = sqlite3_column_double(row, column);
        break;
    case SQLITE_TEXT: {
        v.kind = Value::Text;
        if (encoding == 2 || encoding == 3) {
            QStringEncoder encode(encoding == 2 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                                  QStringConverter::Flag::Stateless);
            v.bytes = encode(text16(row, column));
        } else {
            v.bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
        }
        break;
    }
    case SQLITE_BLOB:
        v.kind = Value::Blob;
        v.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(row, column)),
                             sqlite3_column_bytes(row, column));
        break;
    default: break;
    }
    return v;
}

QList<Value> defaultValues(sqlite3 *db, const QList<StoreSchema::ColumnDecl> &columns, int encoding)
{
    QList<Value> values;
    for (const StoreSchema::ColumnDecl &c : columns) {
        // A default is a constant (SQLite takes nothing else there).
        Statement value(db, c.defaultValue.isEmpty() ? QByteArray("SELECT NULL") : "SELECT " + c.defaultValue.toUtf8());
        values << (value.ok() && sqlite3_step(value.s) == SQLITE_ROW ? storedValue(value.s, 0, encoding) : Value());
    }
    return values;
}

// Binds a value read from the pages; what a cut value lost is left out (a
// number cut part-way is 0, as the store's columns start).
void TableCopy::bindValue(int at, const Value &v)
{
    sqlite3_stmt *s = m_insert->s;
    switch (v.kind) {
    case Value::Null: sqlite3_bind_null(s, at); break;
    case Value::Integer: sqlite3_bind_int64(s, at, v.cut ? 0 : v.integer); break;
    case Value::Real: sqlite3_bind_double(s, at, v.cut ? 0 : v.real); break;
    case Value::Text: {
        const QByteArray utf8 = PageRecovery::text(v.bytes, m_pages.encoding(), v.cut).value_or(QString()).toUtf8();
        sqlite3_bind_text(s, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case Value::Blob: sqlite3_bind_blob(s, at, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
    }
}

// Inserts the row bound to the insert statement, record `id`.
bool TableCopy::insert(qint64 id, bool cut)
{
    const int rc = sqlite3_step(m_insert->s);
    sqlite3_reset(m_insert->s);
    sqlite3_clear_bindings(m_insert->s);
    if (rc == SQLITE_DONE) {
        if (cut)
            m_cut.insert(id);
        else
            ++m_keptWhole;
        return true;
    }
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        m_refused.insert(id);
        m_duplicates += isDuplicate(rc);
        return true;
    }
    return false;
}

bool TableCopy::isKept(qint64 id)
{
    sqlite3_bind_int64(m_kept->s, 1, id);
    const bool found = sqlite3_step(m_kept->s) == SQLITE_ROW;
    sqlite3_reset(m_kept->s);
    return found;
}
