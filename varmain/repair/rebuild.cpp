#include "keyedcopy.h"
#include "repairjob.h"
#include "repairsql.h"

#include "runtime/regularfile.h"
#include "runtime/writefailure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Makes `newFile`, a name no file has, a copy of the example file's
// `bytes` with the permissions `mode`; the reason (naming the file at
// fault) when it cannot, the file it made removed. Nothing that stands
// under the name is written to.
QString copyExample(const QByteArray &bytes, const QString &newFile, uint mode)
{
    const Result<int> made = makeNewFile(newFile, mode);
    if (!made)
        return made.error().detail;
    QFile out;
    if (!out.open(*made, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*made);
        return QStringLiteral("%1: %2").arg(newFile, out.errorString());
    }
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const QString why = QStringLiteral("%1: %2").arg(newFile, writeFailureText(out));
        out.close();
        removeOwnFile(newFile);
        return why;
    }
    return {};
}

// Removes what repairs of `file` cut off part-way left beside it: their
// new files under every name a repair may take ("<file>.new", "<file>.new.1"
// ...) and those files' journals, where they are the user's own files.
void removeLeftovers(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.new(\\.[0-9]+)?(-journal)?")));
    const QDir folder = info.dir();
    for (const QString &name :
         folder.entryList({info.fileName() + QStringLiteral(".new*")}, QDir::Files | QDir::System | QDir::Hidden))
        if (own.match(name).hasMatch())
            removeOwnFile(folder.filePath(name));
}

// The records the b-tree whose root is `root` holds as `reader` reads it:
// the cells of a table's leaves, or the entries of a table declared WITHOUT
// ROWID, that read.
qint64 recordsOnTree(const SqlitePages::Reader &reader, quint32 root)
{
    qint64 records = 0;
    for (const quint32 leaf : reader.tableTree(root).leaves.keys())
        for (const SqlitePages::LeafCell &cell : reader.tableLeafCells(leaf))
            records += cell.values.has_value();
    for (const quint32 page : reader.indexTree(root).pages)
        for (const SqlitePages::IndexCell &cell : reader.indexCells(page))
            records += cell.values.has_value();
    return records;
}

// The pages of index b-trees (an index's, or a table's declared WITHOUT
// ROWID) that no b-tree whose root `roots` names reaches, nor the file's
// list of free pages names: pages that were under a root or an interior
// page that is lost.
QList<quint32> looseIndexPages(const SqlitePages::Reader &reader, const QList<quint32> &roots)
{
    bool whole = false;
    QSet<quint32> reached = reader.freePages(&whole);
    reached.unite(reader.treePages(1));
    for (const quint32 root : roots)
        if (root > 1)
            reached.unite(reader.treePages(root));
    QList<quint32> loose;
    for (quint32 page = 2; page <= reader.pageCount(); ++page)
        if (!reached.contains(page) && page != reader.lockBytePage() && !reader.indexCells(page).isEmpty())
            loose << page;
    return loose;
}

} // namespace

// The damaged file's pages, read past SQLite (with its write-ahead log, as
// SQLite reads it, where it has one of its own).
void Repair::openPages()
{
    m_device = std::make_unique<SqliteFileDevice>(m_damaged.handle());
    m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_wal = WalPages::beside(m_file, *m_device, m_exampleGeometry);
}

// The file's list of its objects as SQLite reads it, with what its pages
// hold besides where SQLite cannot read it all (and only there: SQLite
// reads it by the header, which the pages may be read otherwise than): the
// user's tables, their indexes, views and triggers, and the root pages of
// tables and indexes.
void Repair::readSchema()
{
    m_userObjects = userObjects(m_damaged.handle(), m_exampleNames);
    int rc = SQLITE_ERROR;
    Statement all(m_damaged.handle(), "SELECT name FROM sqlite_master");
    while (all.ok() && (rc = sqlite3_step(all.s)) == SQLITE_ROW) { }
    m_schemaWhole = rc == SQLITE_DONE;
    if (m_schemaWhole)
        m_schemaPages.read = m_schemaPages.whole = true;
    SqlitePages::Reader reader(pages());
    if (!m_schemaWhole && reader.readHeader(m_exampleGeometry.pageSize))
        m_schemaPages = readSchemaPages(reader);
    const auto known = [](const QList<SchemaRow> &rows, const SchemaEntry &e) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](const SchemaRow &r) {
            return r.type == e.type && r.name.compare(e.name, Qt::CaseInsensitive) == 0;
        });
    };
    for (const SchemaEntry &e : std::as_const(m_schemaPages.entries)) {
        if (e.sql.isEmpty() || m_exampleNames.contains(e.name, Qt::CaseInsensitive)
            || e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        const SchemaRow row{e.type, e.name, e.table, e.sql};
        if (e.type == QLatin1String("table") && e.name != QLatin1String("varn_tables") && !known(m_userTables, e))
            m_userTables << row;
        else if (e.type != QLatin1String("table") && !known(m_userObjects, e))
            m_userObjects << row;
    }
    // Indexes first, then views, then triggers, as they can be made.
    const auto rank = [](const SchemaRow &r) {
        return r.type == QLatin1String("index") ? 0 : r.type == QLatin1String("view") ? 1 : 2;
    };
    std::stable_sort(m_userObjects.begin(), m_userObjects.end(),
                     [&](const SchemaRow &a, const SchemaRow &b) { return rank(a) < rank(b); });
    for (const SchemaEntry &e : std::as_const(m_schemaPages.entries))
        if (e.root != 0)
            m_roots.insert(e.name.toLower(), e.root);
    Statement roots(m_damaged.handle(), "SELECT name, rootpage FROM sqlite_master WHERE type IN ('table', 'index')");
    while (roots.ok() && sqlite3_step(roots.s) == SQLITE_ROW) {
        const qint64 root = sqlite3_column_int64(roots.s, 1);
        if (root >= 2 && root <= 0xFFFFFFFF)
            m_roots.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(roots.s, 0))).toLower(),
                           quint32(root));
    }
}

// The columns each table's records hold in the damaged file, as the page
// reader tells them, with each table's root page where the file's list of
// tables still tells it: the example's tables by the columns the file
// declares for them (a user's beside the example's), where the definition
// is the example's; else, and for the catalogue, by the example's, and the
// user's columns that can still be read after them, a record holding any
// values past those. A user's tables by their own statements, whatever
// else of the list SQLite cannot read; those declared WITHOUT ROWID are
// read from their own b-trees (see KeyedCopy).
void Repair::readShapes()
{
    const QString encoding = column(m_damaged.handle(), "PRAGMA encoding").value(0);
    m_encoding = encoding == QLatin1String("UTF-16le") ? 2 : encoding == QLatin1String("UTF-16be") ? 3 : 1;
    openPages();
    readSchema();
    for (const PageRecovery::Table &example : std::as_const(m_exampleShapes)) {
        const QString &table = example.name;
        const QList<StoreSchema::ColumnDecl> exampleColumns = m_exampleColumns.value(table);
        const bool declared = m_layouts.contains(table) && !m_foreignColumns.contains(table);
        m_userColumns.insert(table, userColumns(m_damaged.handle(), table, exampleColumns, !declared));
        if (declared) {
            const QList<StoreSchema::ColumnDecl> columns = m_damagedColumns.value(table);
            m_shapes << shapeOf(table, columns, exampleColumns, defaultValues(m_damaged.handle(), columns, m_encoding));
            continue;
        }
        QList<StoreSchema::ColumnDecl> columns = exampleColumns;
        for (const StoreSchema::ColumnDefinition &c : m_userColumns.value(table))
            if (!c.generated)
                columns << StoreSchema::ColumnDecl{c.name, {}, false, {}, 0};
        m_shapes << shapeOf(table, columns, exampleColumns, {});
        m_shapes.last().moreValues = table != QLatin1String("varn_tables");
    }
    m_declared = std::make_unique<DeclaredTables>(m_userTables + m_userObjects);
    for (const SchemaRow &table : std::as_const(m_userTables)) {
        if (!m_declared->has(table.name))
            m_undeclared << table.name;
        else if (withoutRowid(m_declared->handle(), table.name))
            m_keyedTables << table.name;
        else
            m_shapes << shapeOf(table.name, StoreSchema::storedColumns(m_declared->handle(), table.name), {}, {});
    }
    for (PageRecovery::Table &shape : m_shapes)
        shape.root = m_roots.value(shape.name.toLower());
}

bool Repair::rebuild()
{
    readShapes();
    if (!makeNewFile())
        return false;
    QString notMade = fillNewFile(); // why no new file was made
    if (notMade.isEmpty() && m_readable == 0)
        notMade = QStringLiteral("no table of the file can be read");
    if (notMade.isEmpty() && m_rebuilt.exec("COMMIT") != SQLITE_OK)
        notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
    if (notMade.isEmpty()) {
        if (const QStringList wrong = integrityProblems(m_rebuilt); !wrong.isEmpty())
            notMade = QStringLiteral("the new file is not sound: %1").arg(wrong.first());
    }
    if (!notMade.isEmpty())
        (void)m_rebuilt.exec("ROLLBACK"); // the new file is removed below
    m_rebuilt.close();
    m_wal.reset();
    m_device.reset();
    m_damaged.close();
    if (!notMade.isEmpty()) {
        removeWithJournal(m_newFile);
        return failed(QStringLiteral("No new file was made: %1").arg(notMade)
                      + (notMade.endsWith(u'.') ? QString() : QStringLiteral(".")));
    }
    return true;
}

// The new file: a copy of the example file (its tables and keys), open in a
// transaction. The leftovers of repairs of this file that were cut off go
// first (this one holds the file: no other repair of it is at work). The
// new file is made new, under a name free with its journal's.
bool Repair::makeNewFile()
{
    removeLeftovers(m_file);
    m_newFile = freeName(m_file + QStringLiteral(".new"), QStringLiteral("-journal"));
    // Written by the user while it is made; it gets the data file's
    // permissions before it takes the data file's place.
    if (const QString why = copyExample(m_exampleBytes, m_newFile, 0600); !why.isEmpty())
        return failed(QStringLiteral("The new file cannot be written: %1").arg(why));
    QString message;
    if (m_rebuilt.open(m_newFile, false, &message) != SQLITE_OK) {
        removeWithJournal(m_newFile);
        return failed(QStringLiteral("The new file cannot be opened: %1").arg(message));
    }
    return true;
}

// Fills the new file: the user's columns and tables, every table's
// records, then the user's indexes, views and triggers. Why the new file
// cannot be made (empty when it can).
QString Repair::fillNewFile()
{
    if (m_rebuilt.exec("BEGIN") != SQLITE_OK)
        return QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
    QStringList leftOut;
    for (const QString &table : std::as_const(m_exampleTables))
        StoreSchema::addColumns(m_rebuilt.handle(), table, m_userColumns.value(table), m_damagedColumns.value(table),
                                &leftOut);
    leftOut << makeObjects(m_rebuilt.handle(), m_userTables);
    // Of a table whose definition is damaged, a record written before a
    // user's column was added reads the column's default as the new file
    // declares it.
    for (PageRecovery::Table &shape : m_shapes)
        if (shape.moreValues)
            takeDefaults(shape, m_rebuilt.handle(), m_encoding);
    const PageRecovery pages(this->pages(), m_exampleGeometry, m_shapes, m_wal != nullptr);
    QString notMade;
    for (const PageRecovery::Table &shape : std::as_const(m_shapes))
        if (shape.name != QLatin1String("varn_tables") && notMade.isEmpty() && !copyTable(shape, pages, &notMade))
            break;
    if (notMade.isEmpty())
        copyKeyed(pages, &notMade);
    if (notMade.isEmpty()) {
        reportSequences(pages);
        leftOut << makeObjects(m_rebuilt.handle(), m_userObjects);
    }
    reportHeader(pages);
    if (m_wal)
        m_report.lines << QStringLiteral("Its write-ahead log %1 was read with it, as SQLite reads it: %2 pages of "
                                         "its committed transactions.")
                              .arg(m_file + QStringLiteral("-wal"))
                              .arg(m_wal->pagesGiven());
    reportUncopied(pages);
    for (const QString &object : std::as_const(leftOut))
        m_report.lines << StoreSchema::leftOutLine(object, QStringLiteral("it is kept in the backup"));
    return notMade;
}

// What the reading of the pages took otherwise than the file's header says.
void Repair::reportHeader(const PageRecovery &pages)
{
    if (pages.headerLost())
        m_report.lines << QStringLiteral("The file's first page cannot be read: its pages were read as the "
                                         "example file lays them out, and pages freed before the damage cannot "
                                         "be told from the others.");
    else if (pages.pageSizeReplaced())
        m_report.lines << QStringLiteral("The page size the file's header gives does not fit the file: its "
                                         "pages were read as the example file lays them out (%1 bytes each).")
                              .arg(pages.pageSize());
    if (const std::optional<int> reserved = pages.reservedReplaced())
        m_report.lines << QStringLiteral("The file's header gives %1 bytes reserved at the end of each page, which "
                                         "its pages do not fit: they were read as the example file lays them out.")
                              .arg(*reserved);
    if (const std::optional<int> encoding = pages.encodingReplaced())
        m_report.lines << QStringLiteral("The file's header gives its texts another encoding (%1) than they are "
                                         "in: they were read in the example file's.")
                              .arg(*encoding == 2   ? QStringLiteral("UTF-16le")
                                   : *encoding == 3 ? QStringLiteral("UTF-16be")
                                                    : QStringLiteral("UTF-8"));
    if (pages.pagesMissing() > 0)
        m_report.lines << QStringLiteral("The file is cut short: %1 of its %2 pages are missing.")
                              .arg(pages.pagesMissing())
                              .arg(pages.pagesMissing() + pages.pageCount());
    if (!pages.headerLost() && !pages.freelistWhole())
        m_report.lines << QStringLiteral("The file's list of free pages cannot be read whole: records on pages "
                                         "freed before the damage may have been kept.");
}

// Copies the table of `shape` into the new file and reports it: false (with
// `notMade` saying why) when the new file cannot be written.
bool Repair::copyTable(const PageRecovery::Table &shape, const PageRecovery &pages, QString *notMade)
{
    const QString &table = shape.name;
    // A user's table that could not be made is left out (said already).
    if (StoreSchema::tableColumns(m_rebuilt.handle(), table).isEmpty())
        return true;
    // Where SQLite reads the file's list to its end, as the pages read, a
    // table it does not list is not there; else its records are looked
    // for on the pages.
    if (!m_damagedTables.contains(table, Qt::CaseInsensitive) && m_schemaWhole && !pages.headerReplaced()) {
        m_report.lines << QStringLiteral("%1: not in the damaged file; left empty.").arg(table);
        return true;
    }
    // SQLite reads the table as its damaged definition says, which is not
    // followed; nor where it reads the pages by another header.
    const bool sqliteReads = !pages.headerReplaced() && !m_foreignColumns.contains(table, Qt::CaseInsensitive);
    TableCopy copy(m_damaged.handle(), m_rebuilt.handle(), shape, pages, sqliteReads);
    const QString sqliteSays = m_damaged.errorMessage();
    if (!copy.ready()) {
        m_report.lines << QStringLiteral("%1: cannot be copied into the new file (%2).").arg(table, copy.error());
        return true;
    }
    copy.readNames(indexScans(m_damaged.handle(), table));
    if (!copy.copyBySql() || !copy.addFromPages()) {
        *notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
        m_report.lines << QStringLiteral("%1: %2 records copied when %3.").arg(table).arg(copy.kept()).arg(*notMade);
        return false;
    }
    if (!copy.readable() && !copy.onPages()) {
        m_report.lines << QStringLiteral("%1: cannot be read at all (%2).").arg(table, sqliteSays);
        return true;
    }
    copy.count();
    ++m_readable;
    const TableCounts counts = copy.counts();
    reportTable(table, counts);
    if (!counts.countKnown)
        m_report.lines << QStringLiteral("%1: the file's own count of its records cannot be read, nor a key "
                                         "that names every record: the lost counted are those its keys name, "
                                         "those of the pages its b-tree gives that are lost and the damaged ones "
                                         "found on its pages%2.")
                              .arg(table, counts.lostMayBeShort
                                              ? QStringLiteral("; records on pages lost whole may be missing "
                                                               "from the count")
                                              : QString());
    return true;
}

// Copies the user's tables declared WITHOUT ROWID, each from its own
// b-tree and from the pages of index b-trees that no b-tree reaches whose
// records are its alone (see KeyedCopy), and reports them: false (with
// `notMade` saying why) when the new file cannot be written.
bool Repair::copyKeyed(const PageRecovery &pages, QString *notMade)
{
    std::vector<std::pair<QString, std::unique_ptr<KeyedCopy>>> copies;
    for (const QString &table : std::as_const(m_keyedTables)) {
        // A user's table that could not be made is left out (said already).
        if (StoreSchema::tableColumns(m_rebuilt.handle(), table).isEmpty())
            continue;
        QHash<QString, quint32> indexRoots;
        for (const QString &index :
             column(m_declared->handle(), "SELECT name FROM pragma_index_list(" + literal(table) + ')'))
            indexRoots.insert(index, m_roots.value(index.toLower()));
        auto copy
            = std::make_unique<KeyedCopy>(m_declared->handle(), table, m_roots.value(table.toLower()), indexRoots);
        if (copy->ready())
            copies.emplace_back(table, std::move(copy));
        else
            reportNotCopied(table, QStringLiteral("its key cannot be read from its definition"), pages);
    }
    if (copies.empty())
        return true;
    // A page no b-tree reaches is the table's whose records it holds, where
    // it holds those of one table alone.
    const SqlitePages::Reader &reader = pages.reader();
    QHash<qsizetype, QList<quint32>> loose;
    for (const quint32 page : looseIndexPages(reader, m_roots.values())) {
        const QList<SqlitePages::IndexCell> cells = reader.indexCells(page);
        QList<qsizetype> takers;
        for (qsizetype c = 0; c < qsizetype(copies.size()); ++c)
            if (copies[size_t(c)].second->takes(cells, reader.geometry().encoding))
                takers << c;
        if (takers.size() == 1)
            loose[takers.first()] << page;
    }
    for (qsizetype c = 0; c < qsizetype(copies.size()); ++c) {
        const QString &table = copies[size_t(c)].first;
        KeyedCopy &copy = *copies[size_t(c)].second;
        copy.read(reader, loose.value(c), m_wal != nullptr);
        if (!copy.copy(reader, m_rebuilt.handle())) {
            *notMade = QStringLiteral("the new file cannot be written: %1").arg(writeError(m_rebuilt.handle()));
            m_report.lines
                << QStringLiteral("%1: %2 records copied when %3.").arg(table).arg(copy.counts().kept).arg(*notMade);
            return false;
        }
        ++m_readable;
        reportTable(table, copy.counts());
        if (copy.counts().lostMayBeShort)
            m_report.lines << QStringLiteral("%1: pages of its b-tree cannot be read, and no index names every "
                                             "record: records on them may be missing from the count.")
                                  .arg(table);
    }
    return true;
}

void Repair::reportTable(const QString &table, const TableCounts &counts)
{
    m_report.kept += counts.kept;
    m_report.cut += counts.cut.size();
    m_report.lost += counts.lost;
    m_report.setAside += counts.setAside;
    QString line
        = table + QStringLiteral(": ") + keptAndLost(counts.kept, counts.cut.size(), counts.lost, counts.setAside);
    if (counts.duplicates > 0)
        line += QStringLiteral(" (%1 of them would duplicate a unique key)").arg(counts.duplicates);
    if (counts.unmet > 0)
        line += QStringLiteral(" (%1 of them do not meet the table's constraints)").arg(counts.unmet);
    m_report.lines << line + QLatin1Char('.');
    if (!counts.cut.isEmpty()) {
        QStringList numbers;
        for (const qint64 id : counts.cut)
            numbers << QString::number(id);
        m_report.lines << QStringLiteral("%1: kept cut, with a value read only as far as it could be read (record "
                                         "numbers): %2.")
                              .arg(table, numbers.join(QStringLiteral(", ")));
    }
    if (counts.setAside > 0)
        m_report.lines << QStringLiteral("%1: the %2 records set aside were found only on pages left from an "
                                         "earlier state of the file, where its b-tree, whole and sound, holds no "
                                         "such record: deleted before, they were not put back; the backup holds "
                                         "them.")
                              .arg(table)
                              .arg(counts.setAside);
    if (counts.unplaced > 0)
        m_report.lines << QStringLiteral("%1: %2 records hold values past the example file's columns, of columns a "
                                         "user added whose names cannot be read: they were kept without them; the "
                                         "backup holds them.")
                              .arg(table)
                              .arg(counts.unplaced);
    m_report.lostMayBeShort = m_report.lostMayBeShort || counts.lostMayBeShort;
}

// Carries the next record numbers of the tables declared AUTOINCREMENT, and
// says where the damaged file does not tell one: SQLite then gives the
// highest number kept, and numbers given before may be given again.
void Repair::reportSequences(const PageRecovery &pages)
{
    for (const auto &[table, highest] : carrySequences(m_damaged.handle(), m_rebuilt.handle(), pages.reader(),
                                                       m_roots.value(QStringLiteral("sqlite_sequence"))))
        m_report.lines << QStringLiteral("%1: its next record number cannot be read from the damaged file: it was "
                                         "rebuilt from the highest record number kept (%2), and numbers given "
                                         "before may be given again.")
                              .arg(table)
                              .arg(highest);
}

void Repair::reportNotCopied(const QString &table, const QString &why, const PageRecovery &pages)
{
    // The records its b-tree holds are the file's, and not in the new file:
    // lost here.
    const quint32 root = m_roots.value(table.toLower());
    const qint64 records = recordsOnTree(pages.reader(), root);
    m_report.lost += records;
    m_report.lostMayBeShort = m_report.lostMayBeShort || root == 0;
    m_report.lines << QStringLiteral("%1: %2: not copied, %3 lost; the backup holds them.")
                          .arg(table, why,
                               root != 0 ? QStringLiteral("%1 records").arg(records) : QStringLiteral("its records"));
}

// Says what of the user's tables was not copied: those whose statement
// cannot be made, with the records the pages hold of them, and what the
// file's list of its objects no longer tells.
void Repair::reportUncopied(const PageRecovery &pages)
{
    for (const QString &table : std::as_const(m_undeclared))
        reportNotCopied(table, QStringLiteral("its definition cannot be read"), pages);
    // Entries of the file's list that cannot be read, or read only in part
    // and name none of the objects made: what they made cannot be counted.
    const bool unread
        = m_schemaPages.unreadable > 0 || !m_schemaPages.whole
          || std::any_of(m_schemaPages.partial.cbegin(), m_schemaPages.partial.cend(), [&](const QString &name) {
                 const auto named = [&](const SchemaRow &r) { return r.name == name; };
                 return !m_exampleNames.contains(name, Qt::CaseInsensitive)
                        && std::none_of(m_userTables.cbegin(), m_userTables.cend(), named)
                        && std::none_of(m_userObjects.cbegin(), m_userObjects.cend(), named);
             });
    m_report.lostMayBeShort = m_report.lostMayBeShort || !m_schemaPages.read || unread;
    if (!m_schemaPages.read)
        m_report.lines << QStringLiteral("The file's list of its tables cannot be read: tables a user added beside "
                                         "the example file's may have been lost; the backup holds them.");
    else if (unread)
        m_report.lines << QStringLiteral("Entries of the file's list of its tables, indexes, views and triggers "
                                         "cannot be read: what they made (a user's table among them, maybe) is "
                                         "not in the new file; the backup holds it.");
}
