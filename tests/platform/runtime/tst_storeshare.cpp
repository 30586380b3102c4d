#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "support_items.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Two programs on one data file: open modes hold between processes and end
// with the holder, however it ends; a writer that dies inside a transaction
// leaves the committed records intact.
class TestStoreShare : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void exclusiveOpenAgainstOtherProgram_data();
    void exclusiveOpenAgainstOtherProgram();
    void writerKilledInTransaction();
    void namesBesideTheFileThatAreNoFile_data();
    void namesBesideTheFileThatAreNoFile();

private:
    // Starts the holder and waits for its first line.
    QString startHolder(QProcess &p, const QStringList &args);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStoreShare::init() { m_dir = std::make_unique<QTemporaryDir>(); }

QString TestStoreShare::startHolder(QProcess &p, const QStringList &args)
{
    p.start(QStringLiteral(STORE_HOLDER), args);
    if (!p.waitForStarted(10000))
        return QString();
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(20000))
            return QString();
    }
    return QString::fromLatin1(p.readLine()).trimmed();
}

void TestStoreShare::exclusiveOpenAgainstOtherProgram_data()
{
    QTest::addColumn<int>("holderMode");
    QTest::addColumn<int>("ourMode");
    QTest::addColumn<int>("whileHeld");
    QTest::addColumn<bool>("kill");
    QTest::newRow("shared holder, maintenance, closes") << 0x42 << 0x12 << 5 << false;
    QTest::newRow("shared holder, maintenance, killed") << 0x42 << 0x12 << 5 << true;
    QTest::newRow("reading holder, maintenance") << 0x40 << 0x12 << 5 << true;
    QTest::newRow("maintenance holder, window") << 0x12 << 0x42 << 5 << false;
    QTest::newRow("maintenance holder, info, killed") << 0x12 << 0x40 << 5 << true;
    QTest::newRow("both shared") << 0x42 << 0x42 << 0 << false;
}

void TestStoreShare::exclusiveOpenAgainstOtherProgram()
{
    QFETCH(int, holderMode);
    QFETCH(int, ourMode);
    QFETCH(int, whileHeld);
    QFETCH(bool, kill);
    const QString name = m_dir->filePath("Products");
    StoreTable t(&itemsDef());
    QVERIFY(t.create(name, "Items").ok());

    QProcess holder;
    QCOMPARE(startHolder(holder, {"hold", name, QString::number(holderMode)}), QString("ready 0"));
    QCOMPARE(t.open(name, "Items", ourMode).code, whileHeld);
    QVERIFY(t.close().ok());
    if (kill) {
        holder.kill(); // SIGKILL: no chance to clean up
    } else {
        holder.write("close\n");
        holder.closeWriteChannel();
    }
    QVERIFY(holder.waitForFinished(20000));
    QCOMPARE(t.open(name, "Items", OpenMode::Exclusive).code, 0);
}

void TestStoreShare::namesBesideTheFileThatAreNoFile_data()
{
    QTest::addColumn<QString>("end"); // of the name beside the data file
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    for (const char *end : {"-journal", "-wal", ".lck"}) {
        QTest::addRow("%s: a named pipe", end) << end << "fifo"
                                               << "is a named pipe (FIFO), not a file";
        QTest::addRow("%s: a dangling link", end) << end << "link"
                                                  << "is a symbolic link, not a file";
        QTest::addRow("%s: a folder", end) << end << "folder"
                                           << "is a folder, not a file";
    }
}

// SQLite opens the data file's journal and write-ahead log by their names
// (waiting for ever on a named pipe, making a dangling link's target), the
// store its lock file: anything but a file under those names refuses the
// open at once, naming it, and makes nothing.
void TestStoreShare::namesBesideTheFileThatAreNoFile()
{
    QFETCH(QString, end);
    QFETCH(QString, kind);
    QFETCH(QString, told);
    const QString name = m_dir->filePath("Products");
    {
        StoreTable t(&itemsDef());
        QVERIFY(t.create(name, "Items").ok());
        QVERIFY(t.close().ok());
    }
    const QString beside = name + ".tps" + end, target = m_dir->filePath("made");
    QFile::remove(beside);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(beside).constData(), 0666), 0);
    else if (kind == "link")
        QVERIFY(QFile::link(target, beside));
    else
        QVERIFY(QDir().mkdir(beside));
    StoreTable t(&itemsDef());
    const StoreError opened = t.open(name, "Items");
    QVERIFY(!opened.ok());
    QVERIFY2(opened.detail.contains(beside + " " + told), qPrintable(opened.detail));
    QVERIFY(!QFileInfo::exists(target));
}

void TestStoreShare::writerKilledInTransaction()
{
    const QString name = m_dir->filePath("Products");
    QProcess writer;
    const QString committed = startHolder(writer, {"crash", name, "100"});
    QVERIFY2(committed.startsWith("committed "), qPrintable(committed));
    while (!writer.canReadLine())
        QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(QString::fromLatin1(writer.readLine()).trimmed(), QString("inside"));
    // Uncommitted pages have reached the data file: only the journal can undo them.
    const QString path = StoreTable::resolvedPath(name);
    QVERIFY(QFileInfo(path).size() > committed.mid(10).toLongLong());
    QVERIFY(QFileInfo::exists(path + "-journal"));
    writer.kill();
    QVERIFY(writer.waitForFinished(20000));

    StoreTable t(&itemsDef());
    QCOMPARE(t.open(name, "Items", OpenMode::Exclusive).code, 0);
    QCOMPARE(t.records().valueOr(-1), 100);
    StoreCursor c(t, ITM::BYNAME);
    Record r;
    int i = 0;
    while (c.next(r)) {
        QCOMPARE(r.text(ITM::Name), QStringLiteral("committed %1").arg(i, 4, 10, QChar('0')));
        QCOMPARE(r.number(ITM::Qty), i + 1);
        ++i;
    }
    QVERIFY(c.error().ok());
    QCOMPARE(i, 100);
    Record more = makeItem("after the crash", "new");
    QVERIFY(t.insert(more).ok());
    QVERIFY(t.rebuildKeys().ok());
    QCOMPARE(t.records().valueOr(-1), 101);
}

QTEST_GUILESS_MAIN(TestStoreShare)
#include "tst_storeshare.moc"
