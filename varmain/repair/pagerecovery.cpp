#include "pagerecovery.h"

#include "recordcount.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <vector>

using SqlitePages::Value;

namespace {

constexpr qsizetype MostLostNumbers = qsizetype(1) << 22;

// The cells among `cells` (indexes into them) whose record numbers can be
// their own: within `range`, above 0, and the longest run among them that
// rises from cell to cell (the first such run where there are several).
QSet<int> wellNumbered(const QList<SqlitePages::LeafCell> &cells, const SqlitePages::RowidRange &range)
{
    QList<int> candidates;
    for (int i = 0; i < int(cells.size()); ++i)
        if (cells[i].values && cells[i].rowid > 0 && range.contains(cells[i].rowid))
            candidates << i;
    // Longest strictly rising run (patience sorting): `tails[k]` is the
    // candidate that ends the best run of k + 1 found so far, `before` links
    // each candidate to the one before it in its run.
    QList<int> tails;
    QList<int> before(candidates.size(), -1);
    for (int c = 0; c < int(candidates.size()); ++c) {
        const qint64 rowid = cells[candidates[c]].rowid;
        const auto at = std::lower_bound(tails.begin(), tails.end(), rowid,
                                         [&](int t, qint64 r) { return cells[candidates[t]].rowid < r; });
        if (at != tails.begin())
            before[c] = *(at - 1);
        if (at == tails.end())
            tails << c;
        else
            *at = c;
    }
    QSet<int> kept;
    for (int c = tails.isEmpty() ? -1 : tails.last(); c >= 0; c = before[c])
        kept.insert(candidates[c]);
    return kept;
}

} // namespace

std::optional<QString> PageRecovery::text(const QByteArray &bytes, int encoding, bool cut)
{
    // A text in UTF-16 takes two bytes for each unit.
    if ((encoding == 2 || encoding == 3) && !cut && bytes.size() % 2 != 0)
        return std::nullopt;
    // A character cut part-way takes at most three bytes in either encoding
    // (a lone first half of a UTF-16 pair and one byte of the next unit).
    for (int chop = 0; chop <= (cut ? 3 : 0) && chop <= bytes.size(); ++chop) {
        QStringDecoder decode(encoding == 2   ? QStringConverter::Utf16LE
                              : encoding == 3 ? QStringConverter::Utf16BE
                                              : QStringConverter::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString s = decode(QByteArrayView(bytes).chopped(chop));
        if (!decode.hasError())
            return s;
    }
    return std::nullopt;
}

namespace {

// Ends a text value at a NUL character in it, which the store never writes
// (a stretch of a page that reads as zeros, a common damage, makes NULs of
// the characters it covers): whether it did.
bool endAtNul(Value &v, int encoding)
{
    qsizetype at = -1;
    if (encoding == 2 || encoding == 3) {
        for (qsizetype i = 0; at < 0 && i + 1 < v.bytes.size(); i += 2)
            if (v.bytes[i] == 0 && v.bytes[i + 1] == 0)
                at = i;
    } else {
        at = v.bytes.indexOf('\0');
    }
    if (at < 0)
        return false;
    v.bytes.truncate(at);
    v.cut = true;
    return true;
}

// The cells of table leaf `page` of `reader`'s file, each text ended at a
// NUL character in it and its record then cut (see endAtNul()).
QList<SqlitePages::LeafCell> leafRecords(const SqlitePages::Reader &reader, quint32 page)
{
    QList<SqlitePages::LeafCell> cells = reader.tableLeafCells(page);
    for (SqlitePages::LeafCell &cell : cells)
        if (cell.values)
            for (Value &v : *cell.values)
                if (v.kind == Value::Text && endAtNul(v, reader.geometry().encoding))
                    cell.cut = true;
    return cells;
}

} // namespace

namespace {

// Takes the cells of table leaf `page` whose numbers can be their own
// (`numbered`): a record that fits `table` becomes one of the page's
// records (its values hashed into `whole` when it is whole), one that reads
// whole but does not fit is withheld; the numbers of both go into `read`.
// Returns the damaged cells: the others, and those cut that do not fit.
qint64 takeCells(const QList<SqlitePages::LeafCell> &cells, const QSet<int> &numbered, RecordCount::Page &page,
                 const PageRecovery::Table &table, int encoding, QMultiHash<qint64, size_t> &whole,
                 QSet<qint64> &withheld, QList<qint64> &read)
{
    qint64 damaged = 0;
    for (int i = 0; i < int(cells.size()); ++i) {
        const SqlitePages::LeafCell &cell = cells[i];
        if (!numbered.contains(i)) {
            ++damaged;
        } else if (PageRecovery::fits(*cell.values, table, encoding)) {
            const size_t hash = RecordCount::hashOf(*cell.values);
            if (!cell.cut)
                whole.insert(cell.rowid, hash);
            page.records.append(RecordCount::Found{cell.rowid, i, hash, cell.cut});
            read << cell.rowid;
        } else if (cell.cut) {
            ++damaged;
        } else {
            withheld.insert(cell.rowid);
            read << cell.rowid;
        }
    }
    return damaged;
}

// A leaf that fits a place of its table's tree (its page at `at` among
// the table's), with what it added to the table's damaged records and the
// records on it whose numbers lie outside the place (number and values, as
// hashed).
struct PlacedLeaf
{
    qsizetype owner = -1;
    qsizetype at = -1;
    qint64 damaged = 0;
    QList<std::pair<qint64, size_t>> outside;
};

// Whether a file of `size` bytes ends inside the pages of the tables whose
// trees are `trees`: its last page is cut, or a tree names a page past it.
bool endsInside(qint64 size, const SqlitePages::Reader &reader, const QList<SqlitePages::TableTree> &trees)
{
    return size % reader.geometry().pageSize != 0
           || std::any_of(trees.cbegin(), trees.cend(), [&](const SqlitePages::TableTree &tree) {
                  return std::any_of(tree.places.cbegin(), tree.places.cend(),
                                     [&](const auto &place) { return place.page > reader.pageCount(); });
              });
}

// Whether `leaf` is a page of another file (or of another time) in its
// place: more than one of its records lies outside its place, where other
// leaves of the tree hold those numbers with other values.
bool contradicts(const PlacedLeaf &leaf, const QList<RecordCount::Page> &pages)
{
    if (leaf.outside.size() < 2)
        return false;
    QMultiHash<qint64, size_t> tree;
    for (qsizetype p = 0; p < pages.size(); ++p)
        if (pages[p].inTree && p != leaf.at)
            for (const RecordCount::Found &r : pages[p].records)
                if (!r.cut)
                    tree.insert(r.key, r.hash);
    const auto contradicted = std::count_if(leaf.outside.cbegin(), leaf.outside.cend(), [&](const auto &record) {
        return tree.contains(record.first) && !tree.contains(record.first, record.second);
    });
    return contradicted >= 2;
}

// Takes none of the records of `leaf` as its table's: they leave its page
// and `whole` (see takeCells()), its cells are not counted in `damaged`,
// and its place of the tree is lost (no longer `confirmed`).
void dropLeaf(const PlacedLeaf &leaf, const SqlitePages::TableTree &tree, QList<RecordCount::Page> &pages,
              QMultiHash<qint64, size_t> &whole, qint64 &damaged, QSet<qsizetype> &confirmed)
{
    RecordCount::Page &page = pages[leaf.at];
    page.records.clear();
    page.inTree = page.whole = page.exact = false;
    whole.clear();
    for (const RecordCount::Page &p : std::as_const(pages))
        for (const RecordCount::Found &r : p.records)
            if (!r.cut)
                whole.insert(r.key, r.hash);
    damaged -= leaf.damaged;
    for (qsizetype s = 0; s < tree.places.size(); ++s)
        if (tree.places[s].page == page.page)
            confirmed.remove(s);
}

// The records among `cells` that read whole and fit `table` but whose
// numbers lie outside `range`.
QList<std::pair<qint64, size_t>> outside(const QList<SqlitePages::LeafCell> &cells,
                                         const SqlitePages::RowidRange &range, const PageRecovery::Table &table,
                                         int encoding)
{
    QList<std::pair<qint64, size_t>> found;
    for (const SqlitePages::LeafCell &cell : cells)
        if (cell.values && !cell.cut && cell.rowid > 0 && !range.contains(cell.rowid)
            && PageRecovery::fits(*cell.values, table, encoding))
            found.append({cell.rowid, RecordCount::hashOf(*cell.values)});
    return found;
}

} // namespace

bool PageRecovery::fits(const QList<Value> &values, const Table &table, int encoding)
{
    const QList<Column> &columns = table.columns;
    if ((values.size() > columns.size() && !table.moreValues)
        || values.size() < (table.fewest > 0 ? table.fewest : columns.size()))
        return false;
    const Column more{QString(), Column::Any, false}; // a value past the columns
    for (qsizetype i = 0; i < values.size(); ++i) {
        const Value &v = values[i];
        const Column &c = i < columns.size() ? columns[i] : more;
        if (v.kind == Value::Null) {
            // The record number stands in the cell, not in the record.
            if (c.kind != Column::RowId && c.notNull)
                return false;
            continue;
        }
        switch (c.kind) {
        case Column::RowId: return false;
        case Column::Text:
            if (v.kind != Value::Text || !text(v.bytes, encoding, v.cut))
                return false;
            break;
        case Column::Number:
            // The store writes integers; a value typed in the sqlite3 shell
            // may stay a real or a text, which the store reads by its value.
            if (v.kind == Value::Blob || (v.kind == Value::Text && !text(v.bytes, encoding, v.cut)))
                return false;
            break;
        case Column::Any:
            if (v.kind == Value::Text && !text(v.bytes, encoding, v.cut))
                return false;
            break;
        }
    }
    return true;
}

QList<Value> PageRecovery::padded(const QList<Value> &values, const Table &table)
{
    QList<Value> all = values;
    for (qsizetype i = all.size(); i < table.columns.size(); ++i)
        all << table.defaults.value(i);
    return all;
}

namespace {

// How well the table leaf pages of a file read by `reader`: the records
// that read whole and, of their texts, those that are texts of `encoding`
// with no NUL in them (the store writes none).
std::pair<qint64, qint64> howWellRead(const SqlitePages::Reader &reader, int encoding)
{
    qint64 records = 0, texts = 0;
    for (quint32 page = 2; page <= reader.pageCount(); ++page)
        for (const SqlitePages::LeafCell &cell : reader.tableLeafCells(page)) {
            if (!cell.values || cell.cut)
                continue;
            ++records;
            for (const Value &v : *cell.values)
                if (v.kind == Value::Text)
                    if (const std::optional<QString> t = PageRecovery::text(v.bytes, encoding);
                        t && !t->contains(u'\0'))
                        ++texts;
        }
    return {records, texts};
}

} // namespace

void PageRecovery::tryHeaderClaims(QIODevice &file, const SqlitePages::Geometry &example)
{
    const SqlitePages::Geometry claimed = m_reader.geometry();
    if (claimed.reserved != example.reserved) {
        SqlitePages::Reader other(file);
        other.readHeader(claimed.pageSize);
        other.readBy(example.reserved, claimed.encoding);
        if (other.geometry().reserved == example.reserved
            && howWellRead(other, claimed.encoding).first > howWellRead(m_reader, claimed.encoding).first) {
            m_reader.readBy(example.reserved, claimed.encoding);
            m_reservedReplaced = claimed.reserved;
        }
    }
    if (claimed.encoding != example.encoding) {
        const int encoding = m_reader.geometry().encoding;
        if (howWellRead(m_reader, example.encoding).second > howWellRead(m_reader, encoding).second) {
            m_reader.readBy(m_reader.geometry().reserved, example.encoding);
            m_encodingReplaced = claimed.encoding;
        }
    }
}

PageRecovery::PageRecovery(QIODevice &file, const SqlitePages::Geometry &fallback, const QList<Table> &tables,
                           bool withLog)
    : m_reader(file)
    , m_tables(tables)
{
    if (!m_reader.readHeader(fallback.pageSize)) {
        m_headerLost = true;
        m_reader.setGeometry(fallback);
    } else if (fallback.valid()) {
        tryHeaderClaims(file, fallback);
    }
    const int encoding = m_reader.geometry().encoding;
    const QSet<quint32> free = m_reader.freePages(&m_freelistWhole);
    // The list of tables (its b-tree starts on page 1) holds no records of theirs.
    const QSet<quint32> schema = m_reader.treePages(1);
    findRoots();
    QList<SqlitePages::TableTree> trees;
    for (const Table &t : std::as_const(m_tables))
        trees << (t.root > 1 ? m_reader.tableTree(t.root) : SqlitePages::TableTree());
    m_cutShort = endsInside(file.size(), m_reader, trees);
    // Per table, the places of its tree that a leaf's records confirm.
    QList<QSet<qsizetype>> confirmed(tables.size());

    // Per table, what its pages hold, and the records that read whole but
    // do not fit it.
    QList<RecordCount::HeldPages> held(tables.size());
    QList<QSet<qint64>> unfitting(tables.size());
    std::vector<PlacedLeaf> placed; // the leaves that fit a place of their tree
    // Per table, the pages its tree reaches nowhere: their damaged cells and
    // the numbers of the records they hold.
    std::vector<std::vector<std::pair<qint64, QList<qint64>>>> offTree(size_t(tables.size()));
    // A leaf a table's tree reaches is read even where the list of free
    // pages names it: one of the two is damaged, and a record of the tree
    // is kept rather than lost.
    const auto reached = [&](quint32 page) {
        return std::any_of(trees.cbegin(), trees.cend(), [&](const auto &tree) { return tree.leaves.contains(page); });
    };
    for (quint32 page = 2; page <= m_reader.pageCount(); ++page) {
        if ((free.contains(page) && !reached(page)) || schema.contains(page) || page == m_reader.lockBytePage())
            continue;
        QList<SqlitePages::LeafCell> cells = leafRecords(m_reader, page);
        const qsizetype owner = ownerOf(page, cells, tables, trees, encoding);
        if (owner < 0)
            continue; // a page of no table, or of one that cannot be told
        const Table &table = tables[owner];
        for (SqlitePages::LeafCell &cell : cells)
            if (cell.values && fits(*cell.values, table, encoding))
                cell.values = padded(*cell.values, table);
        ++m_pages[table.name];
        bool inTree = false, misplaced = false, exact = false;
        const SqlitePages::RowidRange range
            = placeOf(page, cells, trees[owner], &confirmed[owner], &inTree, &misplaced, &exact);
        // SQLite's count of the table's records covers only the pages its
        // tree reaches.
        if (!inTree && !misplaced)
            m_offTree.insert(table.name);
        const QSet<int> numbered = wellNumbered(cells, range);
        // A page the tree reaches nowhere may be left from an earlier state
        // only where the file's log moved the table on, or where the file
        // freed it; elsewhere damage cut it off from the tree.
        const bool offItsTree = !trees[owner].leaves.contains(page);
        RecordCount::Page found{page,      inTree,     offItsTree && (withLog || free.contains(page)),
                                range.low, range.high, exact && inTree,
                                false,     {}};
        QList<qint64> read;
        const qint64 damaged
            = takeCells(cells, numbered, found, table, encoding, m_whole[table.name], unfitting[owner], read);
        // Every cell a whole record of the table, numbered as its own.
        found.whole = numbered.size() == cells.size()
                      && std::all_of(cells.cbegin(), cells.cend(), [&](const SqlitePages::LeafCell &c) {
                             return !c.cut && fits(*c.values, table, encoding);
                         });
        held[owner].pages << found;
        // A page its tree reaches nowhere may be a copy of one it does: its
        // damaged cells are counted once the tree's records are known.
        if (!inTree && !misplaced) {
            offTree[size_t(owner)].push_back({damaged, read});
        } else if (!misplaced) {
            const qint64 counted = damagedOn(range, damaged, cells.size() - damaged);
            m_damaged[table.name] += counted;
            placed.push_back(
                PlacedLeaf{owner, held[owner].pages.size() - 1, counted, outside(cells, range, table, encoding)});
        }
    }
    // A leaf of another file in a place of the tree keeps none of its records.
    for (const PlacedLeaf &leaf : placed)
        if (contradicts(leaf, held[leaf.owner].pages))
            dropLeaf(leaf, trees[leaf.owner], held[leaf.owner].pages, m_whole[tables[leaf.owner].name],
                     m_damaged[tables[leaf.owner].name], confirmed[leaf.owner]);

    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QString &name = tables[t].name;
        // The tree reads whole where every place of it is a page of its
        // kind, and every leaf's records fit its place.
        const SqlitePages::TableTree &tree = trees[t];
        held[t].treeWhole = tree.whole && !tree.places.isEmpty();
        for (qsizetype s = 0; s < tree.places.size(); ++s)
            held[t].treeWhole = held[t].treeWhole
                                && (tree.places[s].kind != SqlitePages::TreePlace::Leaf || confirmed[t].contains(s));
        RecordCount::Keeping keeping = RecordCount::keepRecords(held[t]);
        keeping.withheld.unite(unfitting[t]);
        QSet<qint64> found = keeping.withheld, inTree;
        for (const RecordCount::Page &page : std::as_const(held[t].pages))
            for (const RecordCount::Found &r : page.records) {
                found.insert(r.key);
                if (page.inTree)
                    inTree.insert(r.key);
            }
        m_keeping.insert(name, keeping);
        for (const auto &[damaged, numbers] : offTree[size_t(t)])
            if (numbers.isEmpty()
                || !std::all_of(numbers.cbegin(), numbers.cend(), [&](qint64 id) { return inTree.contains(id); }))
                m_damaged[name] += damaged;
        countLostPlaces(name, tree, confirmed[t], found);
    }
}

SchemaPages readSchemaPages(const SqlitePages::Reader &reader)
{
    SchemaPages schema;
    const int encoding = reader.geometry().encoding;
    const SqlitePages::TableTree tree = reader.tableTree(1);
    schema.read = !tree.places.isEmpty();
    schema.whole = tree.whole;
    for (auto page = tree.leaves.cbegin(); page != tree.leaves.cend(); ++page)
        for (const SqlitePages::LeafCell &cell : reader.tableLeafCells(page.key())) {
            // A row: type, name, table, root page, statement.
            const auto textAt = [&](int i) {
                const Value &v = cell.values->at(i);
                return v.kind == Value::Text ? PageRecovery::text(v.bytes, encoding) : std::nullopt;
            };
            const bool row = cell.values && !cell.cut && cell.values->size() == 5 && textAt(0) && textAt(1) && textAt(2)
                             && (cell.values->at(3).kind == Value::Integer || cell.values->at(3).kind == Value::Null)
                             && (cell.values->at(4).kind == Value::Null || textAt(4));
            if (!row) {
                if (cell.values && cell.values->size() >= 2 && textAt(1))
                    schema.partial << *textAt(1);
                else
                    ++schema.unreadable;
                continue;
            }
            const qint64 root = cell.values->at(3).integer;
            schema.entries.append(SchemaEntry{*textAt(0), *textAt(1), *textAt(2),
                                              root >= 2 && root <= reader.pageCount() ? quint32(root) : 0,
                                              textAt(4).value_or(QString()).toUtf8()});
        }
    return schema;
}

// A table whose root page the caller does not know (SQLite reads the file's
// list of tables by another text encoding than its pages hold, say) has the
// one the list gives, as these pages read it.
void PageRecovery::findRoots()
{
    for (const SchemaEntry &entry : readSchemaPages(m_reader).entries)
        for (Table &t : m_tables)
            if (t.root == 0 && entry.type == QLatin1String("table") && entry.root != 0
                && t.name.compare(entry.name, Qt::CaseInsensitive) == 0)
                t.root = entry.root;
}

// The table of `tables` whose records are on `page`: the one its records
// fit, or, where they fit several or none reads, the one whose tree
// reaches it; -1 when none can be told.
qsizetype PageRecovery::ownerOf(quint32 page, const QList<SqlitePages::LeafCell> &cells, const QList<Table> &tables,
                                const QList<SqlitePages::TableTree> &trees, int encoding)
{
    QList<qsizetype> fitting;
    for (const SqlitePages::LeafCell &cell : cells) {
        if (!cell.values)
            continue;
        for (qsizetype t = 0; t < tables.size(); ++t)
            if (!fitting.contains(t) && fits(*cell.values, tables[t], encoding))
                fitting << t;
    }
    if (fitting.size() == 1)
        return fitting.first();
    QList<qsizetype> reaching;
    for (qsizetype t = 0; t < tables.size(); ++t)
        if (trees[t].leaves.contains(page) && (fitting.isEmpty() || fitting.contains(t)))
            reaching << t;
    return reaching.size() == 1 ? reaching.first() : -1;
}

// The record numbers leaf `page` of a table may hold: the range of the one
// place of its tree that the page's records fit, else the whole range (a
// page that no place or several places of the tree claim is judged on its
// own). The places it fits go into `confirmed`; `inTree` tells whether its
// tree holds it there, `misplaced` that the tree gives it places and its
// records fit none of them, `exact` that the range is that of its one
// place (given by interior pages whose keys read and fit theirs).
SqlitePages::RowidRange PageRecovery::placeOf(quint32 page, const QList<SqlitePages::LeafCell> &cells,
                                              const SqlitePages::TableTree &tree, QSet<qsizetype> *confirmed,
                                              bool *inTree, bool *misplaced, bool *exact)
{
    const QSet<int> numbered = wellNumbered(cells, SqlitePages::RowidRange());
    QList<qsizetype> fitted;
    bool placed = false;
    for (qsizetype s = 0; s < tree.places.size(); ++s) {
        const SqlitePages::TreePlace &place = tree.places[s];
        if (place.page != page || place.kind != SqlitePages::TreePlace::Leaf)
            continue;
        placed = true;
        // The root of an empty table holds no record.
        const bool fit = (s == 0 && cells.isEmpty()) || std::any_of(numbered.cbegin(), numbered.cend(), [&](int i) {
                             return place.range.contains(cells[i].rowid);
                         });
        if (fit)
            fitted << s;
    }
    for (const qsizetype s : std::as_const(fitted))
        confirmed->insert(s);
    // A page the tree reaches only through pages judged damaged is its
    // tree's as well.
    *inTree = !fitted.isEmpty() || (!placed && tree.leaves.contains(page));
    *misplaced = placed && fitted.isEmpty();
    *exact = fitted.size() == 1;
    return *exact ? tree.places[fitted.first()].range : SqlitePages::RowidRange();
}

// The damaged records of a page of `range` on which `damaged` cells are
// damaged and `read` are records: no more than the range leaves room for (a
// damaged count of cells makes cells of the bytes after the real ones).
qint64 PageRecovery::damagedOn(const SqlitePages::RowidRange &range, qint64 damaged, qint64 read)
{
    const qint64 low = std::max<qint64>(range.low, 0);
    if (range.high == std::numeric_limits<qint64>::max() || range.high <= low)
        return damaged;
    return std::min(damaged, std::max<qint64>(0, range.high - low - read));
}

// The places of the table's tree whose page is lost (no page of the tree,
// an interior page whose keys the place contradicts, a leaf whose records
// do not fit it): the record numbers of each that no page holds are lost,
// where the place's range is narrow enough to tell them. The damaged cells
// of a page whose place is lost are counted with the place.
void PageRecovery::countLostPlaces(const QString &table, const SqlitePages::TableTree &tree,
                                   const QSet<qsizetype> &confirmed, const QSet<qint64> &found)
{
    QList<qint64> &rising = m_found[table];
    rising = QList<qint64>(found.cbegin(), found.cend());
    std::sort(rising.begin(), rising.end());
    m_treeRead[table] = !tree.places.isEmpty() && !m_offTree.contains(table);
    m_treeWhole[table] = tree.whole && !tree.places.isEmpty() && !m_offTree.contains(table);
    // The most records the pages of one place can hold: as many leaves as
    // an interior page names, each full of the smallest cells (a pointer,
    // the sizes, a one-value record: six bytes).
    const qint64 most = qint64(m_reader.geometry().usable() / 6) * 64;
    // An interior page under which no leaf fits its place is none of the
    // table's (another b-tree's page in its place): the places it gives
    // name no records of the table, and what stood there cannot be told.
    QSet<qsizetype> trusted;
    for (const qsizetype s : confirmed)
        for (qsizetype up = tree.places[s].parent; up >= 0 && !trusted.contains(up); up = tree.places[up].parent)
            trusted.insert(up);
    for (qsizetype s = 0; s < tree.places.size(); ++s) {
        const SqlitePages::TreePlace &place = tree.places[s];
        if (place.kind == SqlitePages::TreePlace::Interior || confirmed.contains(s))
            continue;
        m_treeWhole[table] = false;
        if (place.parent >= 0 && !trusted.contains(place.parent)) {
            m_untold.insert(table);
            continue;
        }
        // Record numbers start at 1.
        const qint64 low = std::max<qint64>(place.range.low, 0);
        if (place.range.high <= low)
            continue;
        // Past a few million numbers in all (a tree whose keys are damaged
        // alike), the rest are told as places too wide to count.
        if (place.range.high - low > most || m_lostNumbers[table].size() > MostLostNumbers) {
            m_openLost[table] << SqlitePages::RowidRange{low, place.range.high};
            continue;
        }
        for (qint64 id = low + 1; id <= place.range.high; ++id)
            if (!found.contains(id))
                m_lostNumbers[table].insert(id);
    }
}

bool PageRecovery::forEachRecord(const QString &table,
                                 const std::function<bool(qint64, const QList<Value> &, bool)> &take) const
{
    const auto shape
        = std::find_if(m_tables.cbegin(), m_tables.cend(), [&](const Table &t) { return t.name == table; });
    const QMap<quint32, QList<int>> chosen = m_keeping.value(table).chosen;
    for (auto it = chosen.cbegin(); shape != m_tables.cend() && it != chosen.cend(); ++it) {
        const QList<SqlitePages::LeafCell> cells = leafRecords(m_reader, it.key());
        for (const int i : it.value())
            if (i < cells.size() && cells[i].values
                && !take(cells[i].rowid, padded(*cells[i].values, *shape), cells[i].cut))
                return false;
    }
    return true;
}

bool PageRecovery::holds(const QString &table, qint64 rowid, const QList<Value> &values) const
{
    return m_whole.value(table).contains(rowid, RecordCount::hashOf(values));
}

QList<qint64> PageRecovery::wholeNumbers(const QString &table) const
{
    QList<qint64> numbers = m_whole.value(table).uniqueKeys();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool PageRecovery::foundIn(const QString &table, const SqlitePages::RowidRange &range) const
{
    const QList<qint64> found = m_found.value(table);
    const auto next = std::upper_bound(found.cbegin(), found.cend(), range.low);
    return next != found.cend() && range.contains(*next);
}
