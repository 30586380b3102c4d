#include "storedamage.h"
#include "support_repair.h"

#include <QRegularExpression>

// The repair of a damaged data file that holds what a user made beside the
// example file's tables: tables (one declared AUTOINCREMENT, one WITHOUT
// ROWID), columns, indexes, a view and triggers (see
// tests/fixtures/damaged-user-files). Whatever entry of the file's list of
// objects is damaged, a user's table whose statement reads is copied, one
// that cannot be made is named with its records, and a list that cannot be
// read is said; every record is read from its own table's pages, and is
// counted lost only where the file names it and the new file lacks it.
class TestRepairUser : public QObject
{
    Q_OBJECT
private slots:
    void damagedUserFiles_data();
    void damagedUserFiles();
};

namespace {

const QString Base = QStringLiteral("damaged-user-files/user-objects-Products.tps");

// The tables of the file and the column that names each record.
const QList<std::pair<QString, QString>> Tables{{QStringLiteral("Products"), QStringLiteral("_id")},
                                                {QStringLiteral("UserLog"), QStringLiteral("id")},
                                                {QStringLiteral("UserKV"), QStringLiteral("k")},
                                                {QStringLiteral("UserGen"), QStringLiteral("k")},
                                                {QStringLiteral("UserGenLog"), QStringLiteral("id")}};

} // namespace

void TestRepairUser::damagedUserFiles_data()
{
    QTest::addColumn<QString>("damage");   // a recipe of tests/fixtures/damaged-user-files
    QTest::addColumn<QStringList>("kept"); // "<table> <records kept as they were>"
    QTest::addColumn<QStringList>("told"); // lines the output holds
    QTest::addColumn<QString>("check");    // a query on the new file
    QTest::addColumn<QString>("answer");
    const QString unreadEntries = QStringLiteral(
        "Entries of the file's list of its tables, indexes, views and triggers cannot be read: what they made (a "
        "user's table among them, maybe) is not in the new file; the backup holds it.");
    QTest::newRow("a damaged entry of the list of objects beside the user's tables")
        << "user-tables-emptied" << QStringList{"Products 299", "UserLog 389", "UserKV 300"}
        << QStringList{"UserLog: 389 records kept, 0 lost.", "UserKV: 300 records kept, 0 lost.", unreadEntries}
        << "SELECT count(*) FROM UserKV INDEXED BY user_kv_v WHERE v > ''"
        << "300";
    QTest::newRow("a user's table whose statement is damaged")
        << "user-table-definition-damaged" << QStringList{"Products 300", "UserKV 300"}
        << QStringList{"UserLog: its definition cannot be read: not copied, 389 records lost; the backup holds them.",
                       "Repaired: 600 records kept, 389 lost."}
        << "SELECT count(*) FROM sqlite_master WHERE name = 'UserLog'"
        << "0";
    QTest::newRow("the list of objects lost")
        << "first-page-zeroed" << QStringList()
        << QStringList{"The file's list of its tables cannot be read: tables a user added beside the example file's "
                       "may have been lost; the backup holds them.",
                       "The count of lost records may be short."}
        << "SELECT count(*) FROM Products"
        << "300";
    // A table declared WITHOUT ROWID is read from its own b-tree: past a
    // damaged leaf, and never from another b-tree's page in its place.
    QTest::newRow("WITHOUT ROWID, a damaged leaf")
        << "withoutrowid-short" << QStringList{"UserKV 298"} << QStringList{"UserKV: 298 records kept, 2 lost."}
        << QString() << QString();
    QTest::newRow("WITHOUT ROWID, a page of its index in its tree")
        << "withoutrowid-foreign-leaf" << QStringList{"UserKV 229"} << QStringList{"UserKV: 229 records kept, 71 lost."}
        << "SELECT count(*) FROM UserKV WHERE k NOT LIKE 'key%'"
        << "0";
    // A user's tables with generated columns: a column declared STORED is
    // in each record, read past and computed again; one declared VIRTUAL
    // is in none. The table declared WITHOUT ROWID is read from its pages.
    QTest::newRow("generated columns") << "generated-columns"
                                       << QStringList{"UserKV 298", "UserGen 300", "UserGenLog 389"}
                                       << QStringList{"UserGen: 300 records kept, 0 lost.",
                                                      "UserGenLog: 389 records kept, 0 lost."}
                                       << "SELECT count(*) FROM UserGen WHERE g = k || 'x' AND s = k || 'y' AND v <> ''"
                                       << "300";
    // Records the log deleted, on a stale page the tree no longer reaches,
    // are not put back.
    QTest::newRow("a stale page in a WAL-mode file")
        << "wal-deleted-back" << QStringList{"Products 304"}
        << QStringList{"Products: 304 records kept whole, 1 kept cut, 0 lost, 5 set aside.",
                       "Products: the 5 records set aside were found only on pages left from an earlier state of the "
                       "file, where its b-tree, whole and sound, holds no such record: deleted before, they were not "
                       "put back; the backup holds them.",
                       "Repaired: 998 records kept whole, 1 kept cut, 0 lost, 5 set aside."}
        << "SELECT count(*) FROM Products WHERE \"_id\" BETWEEN 41 AND 45"
        << "0";
    QTest::newRow("a stale page of a table WITHOUT ROWID in a WAL-mode file")
        << "wal-withoutrowid-deleted-back" << QStringList{"UserKV 295"}
        << QStringList{"UserKV: 295 records kept, 0 lost, 5 set aside."}
        << "SELECT count(*) FROM UserKV WHERE k BETWEEN 'key00041' AND 'key00045'"
        << "0";
    // A copy of another leaf, as it stands, off the tree tells nothing of
    // the places of the others.
    QTest::newRow("a stale page and a copy of another leaf in a WAL-mode file")
        << "wal-deleted-back-leaf-copy" << QStringList{"Products 303"}
        << QStringList{"Products: 303 records kept whole, 1 kept cut, 1 lost, 5 set aside."}
        << "SELECT count(*) FROM Products WHERE \"_id\" BETWEEN 41 AND 45"
        << "0";
    // A damaged root (a copy of one of the table's own leaves, zeroed,
    // random bytes) is damage, not an earlier state: the leaves under it
    // are the table's records, in a file with a log as in one without; of
    // a table declared WITHOUT ROWID the records its root held are lost,
    // and counted by its index.
    for (const char *mode : {"", "wal-"}) {
        const bool wal = *mode != 0;
        const QString rowid = wal ? QStringLiteral("UserLog") : QStringLiteral("Products");
        const QString rowidKept = wal ? QStringLiteral("UserLog 394") : QStringLiteral("Products 300");
        for (const char *damage : {"leaf-copy", "zeroed", "random"}) {
            QTest::addRow("%s root of %s, %s", wal ? "in WAL mode, the" : "the", qPrintable(rowid), damage)
                << QStringLiteral("%1%2-root-%3").arg(mode, rowid.toLower(), damage) << QStringList{rowidKept}
                << QStringList{rowidKept.section(u' ', 0, 0) + QStringLiteral(": ") + rowidKept.section(u' ', 1)
                               + QStringLiteral(" records kept, 0 lost.")}
                << QString() << QString();
            QTest::addRow("%s root of a table WITHOUT ROWID, %s", wal ? "in WAL mode, the" : "the", damage)
                << QStringLiteral("%1withoutrowid-root-%2").arg(mode, damage) << QStringList{"UserKV 297"}
                << QStringList{"UserKV: 297 records kept, 3 lost."} << "SELECT count(*) FROM UserKV"
                << "297";
        }
    }
    QTest::newRow("in WAL mode, the root of UserLog a copy of an earlier state of its leaf")
        << "wal-userlog-root-earlier-leaf-copy" << QStringList{"UserLog 409"}
        << QStringList{"UserLog: 409 records kept, 0 lost."} << QString() << QString();
    // A record of a table WITHOUT ROWID that does not read is counted: its
    // leaf, or the leaves beside a divider cell that does not read, tell
    // nothing of the key the index names.
    QTest::newRow("WITHOUT ROWID, a damaged key")
        << "withoutrowid-key-damaged" << QStringList{"UserKV 299"} << QStringList{"UserKV: 299 records kept, 1 lost."}
        << QString() << QString();
    QTest::newRow("WITHOUT ROWID, a damaged divider cell")
        << "withoutrowid-divider-damaged" << QStringList{"UserKV 299"}
        << QStringList{"UserKV: 299 records kept, 1 lost."} << "SELECT count(*) FROM UserKV WHERE k = 'key00173'"
        << "0";
    // A column whose definition is damaged is named; the generated column
    // after it is made again.
    QTest::newRow("a generated column after a damaged column")
        << "generated-column-after-damage" << QStringList{"UserKV 300"}
        << QStringList{"Left out: column Note of Products (near \"<\": syntax error); it is kept in the backup.",
                       "Repaired: 989 records kept, 0 lost."}
        << "SELECT count(*) FROM Products WHERE PriceX = Price * 2"
        << "300";
    QTest::newRow("the next record numbers lost")
        << "sequence-page-zeroed" << QStringList{"UserLog 389"}
        << QStringList{"UserLog: its next record number cannot be read from the damaged file: it was rebuilt from the "
                       "highest record number kept (389), and numbers given before may be given again."}
        << "INSERT INTO UserLog(pid) VALUES(1) RETURNING id"
        << "390";
    // An index whose page is another's names records that never were: no
    // more are lost than the file held and the new file lacks.
    QTest::newRow("pages copies of other b-trees' pages")
        << "pages-of-other-trees" << QStringList{"Products 299", "UserLog 247", "UserKV 300"}
        << QStringList{"Products: 299 records kept, 1 lost.", "UserLog: 247 records kept, 142 lost."} << QString()
        << QString();
}

// Each damaged file is repaired: the records of each table that are kept as
// they were are at least those the sqlite3 shell's .recover gets back as
// they were, what the output says is there, kept and lost add up to no
// more than each table held, and the new file is sound.
void TestRepairUser::damagedUserFiles()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, told);
    QFETCH(QString, check);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    const QString path = dir.filePath("Products.tps"), sound = dir.filePath("Sound.tps");
    const QString recipe = QStringLiteral("damaged-user-files/") + damage;
    // The sound file the damage starts from (with what its log commits).
    QVERIFY(makeDamagedFile(sound, Base, recipe, true));
    QVERIFY(makeDamagedFile(path, Base));
    StoreTable shape(&productsDef());
    const QString example = ds_MakeTPE(shape, path);
    QVERIFY(makeDamagedFile(path, Base, recipe));
    // The shell reads a copy: it would write the log into the file it
    // closes.
    QVERIFY(QDir(dir.path()).mkdir("shell"));
    const QString copy = dir.filePath("shell/Products.tps"), wal = path + QStringLiteral("-wal");
    QVERIFY(QFile::copy(path, copy) && (!QFileInfo::exists(wal) || QFile::copy(wal, copy + QStringLiteral("-wal"))));
    const QString recovered = recoveredByShellInto(dir, copy);
    QVERIFY2(!recovered.isEmpty(), "the sqlite3 shell's .recover failed");
    QHash<QString, qint64> byShell;
    for (const auto &[table, key] : Tables)
        byShell.insert(table, QFileInfo::exists(recovered)
                                  ? std::max<qint64>(0, recoveredRecords(recovered, sound, table, key))
                                  : 0);

    const RepairRun run = runRepair(path, example);
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(u'\n');
    for (const QString &line : told)
        QVERIFY2(lines.contains(line), qPrintable(run.out));
    for (const QString &expected : kept) {
        const QString table = expected.section(u' ', 0, 0);
        const QString key
            = std::find_if(Tables.cbegin(), Tables.cend(), [&](const auto &t) { return t.first == table; })->second;
        const qint64 same = sameRecords(path, sound, table, key);
        QCOMPARE(same, expected.section(u' ', 1).toLongLong());
        QVERIFY2(same >= byShell.value(table),
                 qPrintable(QStringLiteral("%1: .recover gets %2 back").arg(table).arg(byShell.value(table))));
    }
    // What each table is said to keep and lose is no more than it held.
    SqliteDb held;
    QCOMPARE(held.open(sound, false), SQLITE_OK);
    for (const QString &line : lines) {
        const QRegularExpressionMatch m
            = QRegularExpression(
                  QStringLiteral("^(\\w+): (\\d+) records kept(?: whole, (\\d+) kept cut)?, (\\d+) lost"))
                  .match(line);
        if (!m.hasMatch())
            continue;
        // The whole file's: its tables' (a damage may add some).
        QStringList all;
        for (const auto &t : Tables)
            if (held.queryInt(
                    ("SELECT count(*) FROM sqlite_master WHERE name = '" + t.first + u'\'').toUtf8().constData())
                > 0)
                all << QStringLiteral("SELECT 1 FROM \"%1\"").arg(t.first);
        const QString from = m.captured(1) == u"Repaired" ? u'(' + all.join(QStringLiteral(" UNION ALL ")) + u')'
                                                          : u'"' + m.captured(1) + u'"';
        const qint64 records = held.queryInt(("SELECT count(*) FROM " + from).toUtf8().constData());
        QVERIFY2(m.captured(2).toLongLong() + m.captured(3).toLongLong() + m.captured(4).toLongLong() <= records,
                 qPrintable(line));
    }
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
    if (!check.isEmpty())
        QCOMPARE(rows(path, check.toUtf8()).value(0).section(u'/', 0, 0), answer);
}

QTEST_GUILESS_MAIN(TestRepairUser)
#include "tst_repairuser.moc"
