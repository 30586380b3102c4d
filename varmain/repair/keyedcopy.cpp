#include "keyedcopy.h"

#include "pagerecovery.h"
#include "recordcount.h"
#include "repairsql.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

using SqlitePages::Value;

namespace {

QString textOf(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)));
}

// The rows of an index's description (pragma_index_xinfo): the table's
// column each value of an entry is, in the entry's order, and whether it
// is one of the index's key columns.
QList<std::pair<int, bool>> entryColumns(sqlite3 *db, const QString &index)
{
    QList<std::pair<int, bool>> columns;
    Statement s(db, "SELECT cid, key FROM pragma_index_xinfo(" + literal(index) + ") ORDER BY seqno");
    while (s.ok() && sqlite3_step(s.s) == SQLITE_ROW)
        columns.append({sqlite3_column_int(s.s, 0), sqlite3_column_int(s.s, 1) != 0});
    return columns;
}

} // namespace

KeyedCopy::KeyedCopy(sqlite3 *declared, const QString &table, quint32 root, const QHash<QString, quint32> &indexRoots)
    : m_table(table)
    , m_root(root)
{
    struct Declared
    {
        QByteArray name;
        Affinity affinity;
        bool notNull;
        bool generated; // stored, but SQLite computes its value
    };
    // The columns a record holds, by the table's own column numbers (those
    // of its key's entries): a generated column declared VIRTUAL is in no
    // record, one declared STORED is.
    QHash<int, Declared> columns;
    Statement info(declared, "SELECT cid, name, upper(type), \"notnull\", hidden FROM pragma_table_xinfo("
                                 + literal(table) + ") WHERE hidden <> 2");
    while (info.ok() && sqlite3_step(info.s) == SQLITE_ROW) {
        // SQLite's rules of a column's affinity by its declared type.
        const QString type = textOf(info.s, 2);
        const Affinity affinity = type.contains(QLatin1String("INT")) ? Affinity::Numeric
                                  : type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                                          || type.contains(QLatin1String("TEXT"))
                                      ? Affinity::Text
                                  : type.isEmpty() || type.contains(QLatin1String("BLOB")) ? Affinity::Blob
                                                                                           : Affinity::Numeric;
        columns.insert(sqlite3_column_int(info.s, 0),
                       Declared{textOf(info.s, 1).toUtf8(), affinity, sqlite3_column_int(info.s, 3) != 0,
                                sqlite3_column_int(info.s, 4) == 3});
    }
    QString keyIndex;
    m_ordered = true;
    QStringList others;
    Statement indexes(declared, "SELECT name, origin = 'pk', partial FROM pragma_index_list(" + literal(table) + ')');
    QList<bool> partial;
    while (indexes.ok() && sqlite3_step(indexes.s) == SQLITE_ROW) {
        if (sqlite3_column_int(indexes.s, 1) != 0) {
            keyIndex = textOf(indexes.s, 0);
        } else {
            others << textOf(indexes.s, 0);
            partial << (sqlite3_column_int(indexes.s, 2) != 0);
        }
    }
    // The table's records are the entries of its key's index: the key's
    // columns, then the others.
    QList<int> keyColumns;
    Statement order(declared, "SELECT upper(coll), \"desc\" FROM pragma_index_xinfo(" + literal(keyIndex)
                                  + ") WHERE key ORDER BY seqno");
    for (const auto &[column, key] : entryColumns(declared, keyIndex)) {
        // A column the table does not store: its shape cannot be read.
        if (!columns.contains(column)) {
            m_names.clear();
            return;
        }
        const Declared &c = columns[column];
        if (key) {
            KeyColumn k{int(m_names.size()), Collation::Other, false};
            if (order.ok() && sqlite3_step(order.s) == SQLITE_ROW) {
                const QString collation = textOf(order.s, 0);
                k.collation = collation == QLatin1String("BINARY")   ? Collation::Binary
                              : collation == QLatin1String("NOCASE") ? Collation::NoCase
                              : collation == QLatin1String("RTRIM")  ? Collation::RTrim
                                                                     : Collation::Other;
                k.descending = sqlite3_column_int(order.s, 1) != 0;
            }
            m_ordered = m_ordered && k.collation != Collation::Other;
            m_key << k;
            m_keyPosition << int(m_names.size());
            keyColumns << column;
        }
        m_names << c.name;
        m_affinities << c.affinity;
        m_notNull << (key || c.notNull);
        m_inserted << !c.generated;
    }
    if (m_keyPosition.isEmpty()) {
        m_names.clear();
        return;
    }
    for (qsizetype i = 0; i < others.size(); ++i) {
        const QList<std::pair<int, bool>> entry = entryColumns(declared, others[i]);
        Index index{indexRoots.value(others[i]), int(entry.size()), {}};
        for (const int column : std::as_const(keyColumns))
            for (qsizetype at = 0; at < entry.size(); ++at)
                if (entry[at].first == column) {
                    index.keyPosition << int(at);
                    break;
                }
        // Only an index of every record names them all.
        if (index.root > 1 && index.keyPosition.size() == keyColumns.size() && !partial[i])
            m_indexes << index;
    }
}

bool KeyedCopy::fits(const QList<Value> &values, int encoding) const
{
    // Every column's value: an entry of another index holds other columns,
    // as many as the table's key and a few more (a record written before a
    // column was added to the table is not told from one, and is lost).
    if (values.size() != m_names.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const Value &v = values[i];
        if (v.cut)
            return false;
        switch (v.kind) {
        case Value::Null:
            if (m_notNull[i])
                return false;
            break;
        case Value::Integer:
        case Value::Real:
            // A column of TEXT affinity keeps a number as its text.
            if (m_affinities[i] == Affinity::Text)
                return false;
            break;
        case Value::Text:
            if (!PageRecovery::text(v.bytes, encoding))
                return false;
            break;
        case Value::Blob: break;
        }
    }
    return true;
}

QByteArray KeyedCopy::keyOf(const QList<Value> &values, const QList<int> &positions) const
{
    QByteArray key;
    for (const int at : positions) {
        const Value &v = values.value(at);
        key += char('0' + int(v.kind));
        key += v.kind == Value::Integer ? QByteArray::number(v.integer)
               : v.kind == Value::Real  ? QByteArray::number(v.real, 'g', 17)
                                        : v.bytes.toHex();
        key += ';';
    }
    return key;
}

bool KeyedCopy::takes(const QList<SqlitePages::IndexCell> &cells, int encoding) const
{
    // A damaged record among them is the table's too; another index's
    // entries fit none of its.
    qsizetype fitting = 0, read = 0;
    for (const SqlitePages::IndexCell &cell : cells) {
        if (!cell.values)
            continue;
        ++read;
        fitting += fits(*cell.values, encoding);
    }
    return fitting > 0 && 2 * fitting > read;
}

void KeyedCopy::read(const SqlitePages::Reader &pages, const QList<quint32> &loose, bool withLog)
{
    const int encoding = pages.geometry().encoding;
    readTree(pages);
    for (const quint32 page : loose) {
        ReadPage read{page, false, withLog, std::nullopt, std::nullopt, false, false, {}};
        for (const SqlitePages::IndexCell &cell : pages.indexCells(page))
            read.records << (cell.values && fits(*cell.values, encoding) ? cell.values : std::nullopt);
        m_pages << read;
    }
}

// The tree from its root, each page between the entries of its parent that
// name it (none: no bound), each page once.
void KeyedCopy::readTree(const SqlitePages::Reader &pages)
{
    const int encoding = pages.geometry().encoding;
    struct Place
    {
        quint32 page = 0;
        std::optional<Key> low, high;
        bool lowExact = true, highExact = true; // each bound from a cell that reads, or the tree's end
    };
    QList<Place> places{Place{m_root, std::nullopt, std::nullopt}};
    // A root that is no page of an index b-tree (an empty table's is an
    // empty leaf) is lost, and what stood under it with it.
    m_strayPages = pages.indexTree(m_root).pages.isEmpty();
    m_treeExact = true;
    QSet<quint32> seen;
    for (qsizetype p = 0; p < places.size(); ++p) {
        const Place place = places[p];
        if (place.page < 2 || seen.contains(place.page)) {
            m_strayPages = true;
            continue;
        }
        seen.insert(place.page);
        const QList<SqlitePages::IndexCell> cells = pages.indexCells(place.page);
        const quint32 right = pages.rightChild(place.page);
        const auto inPlace = [&](const Key &values) {
            return !m_ordered
                   || ((!place.low || compareKeys(*place.low, values, encoding) < 0)
                       && (!place.high || compareKeys(values, *place.high, encoding) < 0));
        };
        const bool its = std::any_of(cells.cbegin(), cells.cend(), [&](const SqlitePages::IndexCell &c) {
            return c.values && fits(*c.values, encoding) && inPlace(*c.values);
        });
        // A page of another b-tree (or of another place) in the table's:
        // what stood there is lost, and what it names is none of the
        // table's.
        if (!its) {
            m_strayPages = m_strayPages || !cells.isEmpty() || right != 0 || p > 0;
            continue;
        }
        m_treeExact = m_treeExact && place.lowExact && place.highExact;
        ReadPage read{place.page, true, false, place.low, place.high, m_ordered && place.lowExact && place.highExact,
                      right == 0, {}};
        // A cell that does not read bounds nothing: the pages beside it are
        // placed by the bounds around it, which are not theirs.
        std::optional<Key> before = place.low;
        bool beforeExact = place.lowExact;
        for (const SqlitePages::IndexCell &cell : cells) {
            const bool fit = cell.values && fits(*cell.values, encoding) && inPlace(*cell.values)
                             && (!m_ordered || !before || compareKeys(*before, *cell.values, encoding) < 0);
            if (cell.child != 0)
                places << Place{cell.child, before, fit ? cell.values : place.high, beforeExact, fit};
            read.records << (fit ? cell.values : std::nullopt);
            read.whole = read.whole && fit;
            if (fit)
                before = cell.values;
            beforeExact = fit;
        }
        if (right != 0)
            places << Place{right, before, place.high, beforeExact, place.highExact};
        m_pages << read;
    }
}

KeyedCopy::Inserted KeyedCopy::insertRecord(sqlite3_stmt *insert, const QList<int> &bound, const Key &values,
                                            int encoding)
{
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const Value &v = values[i];
        const int at = bound[i];
        if (at == 0)
            continue;
        switch (v.kind) {
        case Value::Null: sqlite3_bind_null(insert, at); break;
        case Value::Integer: sqlite3_bind_int64(insert, at, v.integer); break;
        case Value::Real: sqlite3_bind_double(insert, at, v.real); break;
        case Value::Text: {
            const QByteArray utf8 = PageRecovery::text(v.bytes, encoding).value_or(QString()).toUtf8();
            sqlite3_bind_text(insert, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case Value::Blob:
            sqlite3_bind_blob(insert, at, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    if (rc == SQLITE_DONE) {
        ++m_counts.kept;
        return Inserted::Kept;
    }
    if ((rc & 0xFF) != SQLITE_CONSTRAINT)
        return Inserted::NotWritten;
    ++(isDuplicate(rc) ? m_counts.duplicates : m_counts.unmet);
    return Inserted::Refused;
}

// Each key is named by its place among the keys read, in the tree's order
// (by their bytes where it cannot be told), two apart: a page's place lies
// between two of them, not at them.
void KeyedCopy::numberKeys(const QList<Key> &named, int encoding)
{
    m_encoding = encoding;
    m_keys.clear();
    const auto add = [&](const Key &k) { m_keys.push_back({m_ordered ? QByteArray() : keyOf(k, m_keyPosition), k}); };
    for (const Key &k : named)
        add(k);
    for (const ReadPage &page : std::as_const(m_pages)) {
        for (const std::optional<Key> &k : {page.low, page.high})
            if (k)
                add(*k);
        for (const std::optional<Key> &r : page.records)
            if (r)
                add(*r);
    }
    std::sort(m_keys.begin(), m_keys.end(), [&](const auto &a, const auto &b) { return before(a, b); });
    m_keys.erase(std::unique(m_keys.begin(), m_keys.end(), [&](const auto &a, const auto &b) { return !before(a, b); }),
                 m_keys.end());
}

bool KeyedCopy::before(const std::pair<QByteArray, Key> &a, const std::pair<QByteArray, Key> &b) const
{
    return m_ordered ? compareKeys(a.second, b.second, m_encoding) < 0 : a.first < b.first;
}

qint64 KeyedCopy::numberOf(const Key &key) const
{
    const std::pair<QByteArray, Key> at{m_ordered ? QByteArray() : keyOf(key, m_keyPosition), key};
    const auto found = std::lower_bound(m_keys.cbegin(), m_keys.cend(), at,
                                        [&](const auto &a, const auto &b) { return before(a, b); });
    return 2 * qint64(found - m_keys.cbegin()) + 2;
}

// What the pages read hold of the table, each key by its number; `onTree`
// gets the keys of the tree's pages, `damaged` the cells of its pages that
// read as no record of it.
RecordCount::HeldPages KeyedCopy::heldPages(QSet<qint64> *onTree, qint64 *damaged) const
{
    RecordCount::HeldPages held;
    held.treeWhole = !m_strayPages && m_treeExact;
    for (const ReadPage &page : std::as_const(m_pages)) {
        RecordCount::Page p;
        p.page = page.page;
        p.inTree = page.inTree;
        p.stale = page.stale;
        if (page.low)
            p.low = numberOf(*page.low);
        if (page.high)
            p.high = numberOf(*page.high) - 1;
        p.exact = page.exact;
        p.whole = page.whole;
        for (int i = 0; i < int(page.records.size()); ++i) {
            if (!page.records[i]) {
                *damaged += page.inTree;
                continue;
            }
            p.records << RecordCount::Found{numberOf(*page.records[i]), i, RecordCount::hashOf(*page.records[i])};
            if (page.inTree)
                onTree->insert(p.records.last().key);
        }
        held.pages << p;
    }
    return held;
}

bool KeyedCopy::copy(const SqlitePages::Reader &pages, sqlite3 *to)
{
    // A generated column's value is read past: the new file computes it.
    QByteArray names, params;
    QList<int> bound(m_names.size(), 0); // the parameter of each column, 0 for none
    for (qsizetype i = 0, n = 0; i < m_names.size(); ++i) {
        if (!m_inserted[i])
            continue;
        names += (n ? ", " : "") + StoreSchema::quote(QString::fromUtf8(m_names[i]));
        params += (n ? ", ?" : "?") + QByteArray::number(n + 1);
        bound[i] = int(++n);
    }
    Statement insert(to, "INSERT INTO " + StoreSchema::quote(m_table) + '(' + names + ") VALUES(" + params + ')');
    if (!insert.ok())
        return true; // the table is not in the new file: left out, and said so
    const int encoding = pages.geometry().encoding;
    RecordCount::Taken taken;
    const QList<Key> named = namedKeys(pages, &taken.namesAll);
    numberKeys(named, encoding);
    QSet<qint64> onTree;
    qint64 damaged = 0;
    const RecordCount::HeldPages held = heldPages(&onTree, &damaged);
    const RecordCount::Keeping keeping = RecordCount::keepRecords(held);

    QSet<qint64> kept;
    bool offTree = false; // records taken off the tree
    for (const ReadPage &page : std::as_const(m_pages))
        for (const int cell : keeping.chosen.value(page.page)) {
            const Key &values = *page.records[cell];
            offTree = offTree || !page.inTree;
            switch (insertRecord(insert.s, bound, values, encoding)) {
            case Inserted::Kept: kept.insert(numberOf(values)); break;
            case Inserted::Refused: taken.refused.insert(numberOf(values)); break;
            case Inserted::NotWritten: return false;
            }
        }
    // The tree's own count of its records, where it reads whole and nothing
    // was taken off it.
    taken.held = held.treeWhole && damaged == 0 && !offTree ? onTree.size() : -1;
    // Of a page off the tree, the damaged cells count where it holds
    // records the tree does not: else it is a copy of the tree's pages.
    for (const ReadPage &page : std::as_const(m_pages))
        if (!page.inTree && std::any_of(page.records.cbegin(), page.records.cend(), [&](const std::optional<Key> &r) {
                return r && !onTree.contains(numberOf(*r));
            }))
            damaged += std::count(page.records.cbegin(), page.records.cend(), std::nullopt);
    taken.kept = [&](qint64 key) { return kept.contains(key); };
    taken.keptCount = kept.size();
    for (const Key &k : named)
        taken.named.insert(numberOf(k));
    taken.untold = m_strayPages;
    taken.damaged = damaged;
    const RecordCount::LostCount lost = RecordCount::countLost(keeping, taken);
    m_counts.lost = lost.lost;
    m_counts.countKnown = lost.countKnown;
    m_counts.lostMayBeShort = lost.mayBeShort;
    m_counts.setAside = keeping.setAside.size();
    return true;
}

// The keys the entries of the table's indexes of every record name (each
// entry holds the table's key), each as a record of the table holds it;
// `whole` tells whether one of the indexes was read whole.
QList<KeyedCopy::Key> KeyedCopy::namedKeys(const SqlitePages::Reader &pages, bool *whole) const
{
    QList<Key> named;
    *whole = false;
    for (const Index &index : m_indexes) {
        const SqlitePages::IndexTree tree = pages.indexTree(index.root);
        bool read = tree.whole && !tree.pages.isEmpty();
        for (const quint32 page : tree.pages)
            for (const SqlitePages::IndexCell &cell : pages.indexCells(page)) {
                const bool entry = cell.values && cell.values->size() == index.values
                                   && std::none_of(index.keyPosition.cbegin(), index.keyPosition.cend(), [&](int at) {
                                          const Value &v = cell.values->at(at);
                                          return v.kind == Value::Null || v.cut;
                                      });
                if (!entry) {
                    read = false;
                    continue;
                }
                Key record(m_names.size());
                for (qsizetype k = 0; k < m_keyPosition.size(); ++k)
                    record[m_keyPosition[k]] = cell.values->at(index.keyPosition[k]);
                named << record;
            }
        *whole = *whole || read;
    }
    return named;
}

namespace {

// SQLite's order of the kinds of values: NULL, numbers, texts, blobs.
int kindRank(const Value &v)
{
    switch (v.kind) {
    case Value::Null: return 0;
    case Value::Integer:
    case Value::Real: return 1;
    case Value::Text: return 2;
    case Value::Blob: return 3;
    }
    return 0;
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    return c != 0 ? c : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int KeyedCopy::compareKeys(const QList<Value> &a, const QList<Value> &b, int encoding) const
{
    for (const KeyColumn &k : m_key) {
        const Value &x = a.value(k.position), &y = b.value(k.position);
        int c = kindRank(x) - kindRank(y);
        if (c == 0 && kindRank(x) == 1) {
            if (x.kind == Value::Integer && y.kind == Value::Integer) {
                c = x.integer < y.integer ? -1 : x.integer > y.integer ? 1 : 0;
            } else {
                const double dx = x.kind == Value::Integer ? double(x.integer) : x.real;
                const double dy = y.kind == Value::Integer ? double(y.integer) : y.real;
                c = dx < dy ? -1 : dx > dy ? 1 : 0;
            }
        } else if (c == 0 && x.kind == Value::Text && k.collation == Collation::Binary) {
            // In the file's own encoding, byte by byte.
            c = compareBytes(x.bytes, y.bytes);
        } else if (c == 0 && x.kind == Value::Text) {
            // SQLite's NOCASE and RTRIM compare the UTF-8 text.
            QByteArray tx = PageRecovery::text(x.bytes, encoding).value_or(QString()).toUtf8();
            QByteArray ty = PageRecovery::text(y.bytes, encoding).value_or(QString()).toUtf8();
            for (QByteArray *t : {&tx, &ty}) {
                if (k.collation == Collation::NoCase) {
                    for (char &ch : *t)
                        if (ch >= 'A' && ch <= 'Z')
                            ch = char(ch - 'A' + 'a');
                } else {
                    while (t->endsWith(' '))
                        t->chop(1);
                }
            }
            c = compareBytes(tx, ty);
        } else if (c == 0 && x.kind == Value::Blob) {
            c = compareBytes(x.bytes, y.bytes);
        }
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}
