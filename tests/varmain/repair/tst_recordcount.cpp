#include "varmain/repair/recordcount.h"

#include <QTest>

// The judging of one table's records, apart from their reading: which
// records a table keeps of what its pages hold, which it sets aside as left
// from an earlier state of the file, and how many it counts lost, where its
// root, a leaf, a key or a divider cell is damaged.
class TestRecordCount : public QObject
{
    Q_OBJECT
private slots:
    void keptAndCounted_data();
    void keptAndCounted();
};

namespace {

// The keys "1-4,6,9-12" names; a key written "6'" stands for a copy of
// record 6 with other values.
QList<std::pair<qint64, bool>> keysOf(const QString &text)
{
    QList<std::pair<qint64, bool>> keys;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const bool other = part.endsWith(u'\'');
        const QStringList ends = QString(part).remove(u'\'').split(u'-');
        for (qint64 k = ends.first().toLongLong(); k <= ends.last().toLongLong(); ++k)
            keys.append({k, other});
    }
    return keys;
}

// A page as a row writes it: "<where> <low> <high> <marks> <keys>", where
// is "tree" (the b-tree reaches it in its place), "off" (cut off from the
// tree by damage) or "stale" (off the tree, of a file read with its log);
// the bounds "*" for none; marks "x" (placed exactly), "w" (every cell
// whole and in order) or "-"; keys as keysOf() reads them ("" none).
RecordCount::Page pageOf(const QString &text, quint32 number)
{
    const QStringList word = text.split(u' ');
    RecordCount::Page page;
    page.page = number;
    page.inTree = word.at(0) == u"tree";
    page.stale = word.at(0) == u"stale";
    if (word.at(1) != u"*")
        page.low = word.at(1).toLongLong();
    if (word.at(2) != u"*")
        page.high = word.at(2).toLongLong();
    page.exact = word.at(3).contains(u'x');
    page.whole = word.at(3).contains(u'w');
    int cell = 0;
    for (const auto &[key, other] : keysOf(word.value(4)))
        page.records.append(RecordCount::Found{key, cell++, size_t(key * 2 + (other ? 1 : 0)), false});
    return page;
}

} // namespace

void TestRecordCount::keptAndCounted_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("treeWhole");
    QTest::addColumn<QString>("named"); // the keys the table's indexes name
    QTest::addColumn<bool>("namesAll"); // one of them read whole
    QTest::addColumn<int>("damaged");   // cells that read as no record
    QTest::addColumn<int>("held");      // the table's own count (-1 unknown)
    QTest::addColumn<QString>("kept");  // the keys kept
    QTest::addColumn<int>("setAside");
    QTest::addColumn<int>("lost");

    // A sound tree of two leaves; records 25 and 26 were deleted after the
    // page off the tree was written.
    const QStringList sound{"tree * 20 xw 1-20", "tree 20 * xw 21-24,27-40"};
    QTest::newRow("sound, an earlier page of a file read with its log")
        << sound + QStringList{"stale * * - 21-40"} << true << "1-24,27-40" << true << 0 << -1 << "1-24,27-40" << 2
        << 0;
    QTest::newRow("sound, a page cut off in a file without a log")
        << sound + QStringList{"off * * - 21-40"} << true << "1-24,27-40" << true << 0 << -1 << "1-40" << 0 << 0;
    QTest::newRow("sound, a record changed since the earlier page")
        << sound + QStringList{"stale * * - 21,22',25"} << true << "1-24,27-40" << true << 0 << -1 << "1-24,27-40" << 1
        << 0;
    // A second copy of one leaf off the tree, or a record of the earlier
    // page that is now a divider of an interior root (a table WITHOUT
    // ROWID's), tells nothing of the places of the other leaves.
    QTest::newRow("sound, an earlier page and a copy of another leaf")
        << sound + QStringList{"stale * * - 21-40", "stale * * - 1-20"} << true << "1-24,27-40" << true << 0 << -1
        << "1-24,27-40" << 2 << 0;
    QTest::newRow("sound, a record of the earlier page in the interior root")
        << QStringList{"tree * * x 20", "tree * 20 xw 1-19", "tree 20 * xw 21-24,27-40", "stale * * - 18-27"} << true
        << "1-24,27-40" << true << 0 << -1 << "1-24,27-40" << 2 << 0;
    // A sound tree of one leaf that shares records with an earlier page
    // cannot be told from a root overwritten by an earlier copy of one of
    // its leaves (below): the records found only off it are kept.
    QTest::newRow("sound, one leaf and an earlier page of it") << QStringList{"tree * * xw 1-20", "stale * * - 15-25"}
                                                               << true << "1-20" << true << 0 << -1 << "1-25" << 0 << 0;
    // A damaged root: the leaves under it are the table's records.
    QTest::newRow("root a copy of one of its leaves")
        << QStringList{"tree * * xw 21-40", "stale * * - 1-20", "stale * * - 21-40", "stale * * - 41-60"} << true
        << "1-60" << true << 0 << -1 << "1-60" << 0 << 0;
    QTest::newRow("root a copy of one of its leaves, in a file without a log")
        << QStringList{"tree * * xw 21-40", "off * * - 1-20", "off * * - 21-40", "off * * - 41-60"} << true << "1-60"
        << true << 0 << -1 << "1-60" << 0 << 0;
    QTest::newRow("root a copy of one of its leaves, that leaf damaged since")
        << QStringList{"tree * * xw 21-40", "stale * * - 1-20", "stale * * - 21-30,32-40", "stale * * - 41-60"} << true
        << "1-60" << true << 1 << -1 << "1-60" << 0 << 0;
    QTest::newRow("root a copy of an earlier state of one of its leaves")
        << QStringList{"tree * * xw 21-40", "stale * * - 1-20", "stale * * - 21-45", "stale * * - 46-60"} << true
        << "1-60" << true << 0 << -1 << "1-60" << 0 << 0;
    QTest::newRow("root zeroed or random bytes") << QStringList{"stale * * - 1-20", "stale * * - 21-40"} << false
                                                 << "1-40" << true << 0 << -1 << "1-40" << 0 << 0;
    // A WITHOUT ROWID table whose interior root, holding records 21 and 41,
    // is lost: the records its index names that no page holds are lost.
    QTest::newRow("root lost, an index naming every record")
        << QStringList{"off * * - 1-20", "off * * - 22-40", "off * * - 42-60"} << false << "1-60" << true << 0 << -1
        << "1-20,22-40,42-60" << 0 << 2;
    QTest::newRow("root lost, no index") << QStringList{"off * * - 1-20", "off * * - 22-40", "off * * - 42-60"} << false
                                         << "" << false << 0 << -1 << "1-20,22-40,42-60" << 0 << 0;
    // A cell that does not read: its record is lost, and its leaf tells
    // nothing of the keys its place holds.
    QTest::newRow("a damaged key") << QStringList{"tree * 20 x 1-4,6-20", "tree 20 * xw 21-40"} << true << "1-40"
                                   << true << 1 << -1 << "1-4,6-40" << 0 << 1;
    QTest::newRow("a damaged key, no index") << QStringList{"tree * 20 x 1-4,6-20", "tree 20 * xw 21-40"} << true << ""
                                             << false << 1 << -1 << "1-4,6-40" << 0 << 1;
    // Record 20, a divider of an index b-tree, does not read: the leaves
    // beside it are placed by the bounds around it, which are not theirs.
    QTest::newRow("a damaged divider cell") << QStringList{"tree * * w 1-19", "tree * * w 21-40"} << false << "1-40"
                                            << true << 1 << -1 << "1-19,21-40" << 0 << 1;
    QTest::newRow("a key a sound leaf does not hold") << QStringList{"tree * 20 xw 1-4,6-20", "tree 20 * xw 21-40"}
                                                      << true << "1-40" << true << 0 << -1 << "1-4,6-40" << 0 << 0;
    QTest::newRow("a record found twice otherwise, off the tree")
        << QStringList{"off * * - 1-20", "off * * - 5'"} << false << "1-20" << true << 0 << -1 << "1-4,6-20" << 0 << 1;
    QTest::newRow("a record found twice otherwise, once on the tree")
        << QStringList{"tree * * xw 1-20", "off * * - 5'"} << true << "1-20" << true << 0 << -1 << "1-20" << 0 << 0;
    QTest::newRow("the table's own count")
        << QStringList{"tree * 20 xw 1-20", "tree 20 * xw 21-40"} << true << "" << false << 0 << 42 << "1-40" << 0 << 2;
}

// The table keeps one copy of each record its pages hold (the kept as the
// new file takes them all), sets aside only records of pages that may be
// left from an earlier state where a whole and sound tree places them on a
// sound leaf that does not hold them, and counts lost what the file names
// and the new file lacks.
void TestRecordCount::keptAndCounted()
{
    QFETCH(QStringList, pages);
    QFETCH(bool, treeWhole);
    QFETCH(QString, named);
    QFETCH(bool, namesAll);
    QFETCH(int, damaged);
    QFETCH(int, held);
    QFETCH(QString, kept);
    QFETCH(int, setAside);
    QFETCH(int, lost);
    RecordCount::HeldPages pagesHeld;
    pagesHeld.treeWhole = treeWhole;
    for (qsizetype p = 0; p < pages.size(); ++p)
        pagesHeld.pages << pageOf(pages[p], quint32(p + 2));
    const RecordCount::Keeping keeping = RecordCount::keepRecords(pagesHeld);

    QSet<qint64> taken;
    for (const RecordCount::Page &page : std::as_const(pagesHeld.pages))
        for (const int cell : keeping.chosen.value(page.page)) {
            QVERIFY2(!taken.contains(page.records[cell].key), "a record taken twice");
            taken.insert(page.records[cell].key);
        }
    QSet<qint64> expected;
    for (const auto &[key, other] : keysOf(kept))
        expected.insert(key);
    QCOMPARE(taken, expected);
    QCOMPARE(keeping.setAside.size(), setAside);

    RecordCount::Taken what;
    what.kept = [&](qint64 key) { return taken.contains(key); };
    what.keptCount = taken.size();
    for (const auto &[key, other] : keysOf(named))
        what.named.insert(key);
    what.namesAll = namesAll;
    what.held = held;
    what.damaged = damaged;
    const RecordCount::LostCount count = RecordCount::countLost(keeping, what);
    QCOMPARE(count.lost, qint64(lost));
}

QTEST_GUILESS_MAIN(TestRecordCount)
#include "tst_recordcount.moc"
