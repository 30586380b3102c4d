#include "dialogscript.h"
#include "filebytes.h"
#include "portdesk/core/outsidefiles.h"
#include "portdesk/core/workfile.h"
#include "runtime/csvreader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The outside files of the import wizards: named by the wizards' variables
// at each open, relative names in the start-up folder.
class TestOutsideFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opening_data();
    void opening();
    void sourceFollowsItsName();
    void duplicatesLines();
    void duplicatesFileInASharedFolder_data();
    void duplicatesFileInASharedFolder();

private:
    QString inStartup(const QString &name) const { return QDir(m_startup->path()).filePath(name); }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::unique_ptr<QTemporaryDir> m_startup;
    DialogScript m_errors; // the stock messages shown, answered OK
};

void TestOutsideFiles::initTestCase() { m_errors.answerUnscripted(MessageAnswer::Ok); }

void TestOutsideFiles::init()
{
    m_startup = std::make_unique<QTemporaryDir>();
    setStartupFolder(m_startup->path());
    DictionaryInit();
    WorkFileInit();
}

void TestOutsideFiles::cleanup()
{
    WorkFileKill();
    DictionaryKill();
    QVERIFY(ImpFileAccess == nullptr && DB3Access == nullptr && DBMAccess == nullptr && DupesFileAccess == nullptr);
    Glo_transferfile.set(QString());
    Glo_memofile.set(QString());
    Glo_dupefilename.set(QString());
}

void TestOutsideFiles::opening_data()
{
    QTest::addColumn<QString>("file"); // the object
    QTest::addColumn<QString>("name"); // its variable's value
    QTest::addColumn<bool>("present"); // a file "A.DAT" holding "old" in the start-up folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("after"); // what "A.DAT" then holds; "-" missing
    QTest::newRow("source by relative name") << "ImpFile"
                                             << "A.DAT  " << true << 0 << QByteArray("old");
    QTest::newRow("dBase table") << "DB3"
                                 << "A.DAT" << true << 0 << QByteArray("old");
    QTest::newRow("dBase memo") << "DBM"
                                << "A.DAT" << true << 0 << QByteArray("old");
    QTest::newRow("missing source is not made") << "ImpFile"
                                                << "A.DAT" << false << int(StoreCode::FileNotFound) << QByteArray("-");
    QTest::newRow("blank name") << "DB3"
                                << "   " << true << int(StoreCode::FileNotFound) << QByteArray("old");
    QTest::newRow("duplicates file made") << "DupesFile"
                                          << "A.DAT" << false << 0 << QByteArray("");
    QTest::newRow("duplicates file emptied") << "DupesFile"
                                             << "A.DAT" << true << 0 << QByteArray("");
    QTest::newRow("folder for a name") << "DupesFile"
                                       << "." << true << int(StoreCode::FileSystemError) << QByteArray("old");
}

void TestOutsideFiles::opening()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(bool, present);
    QFETCH(int, code);
    QFETCH(QByteArray, after);
    OutsideFile *f = file == "ImpFile" ? ImpFileAccess
                     : file == "DB3"   ? DB3Access
                     : file == "DBM"   ? DBMAccess
                                       : DupesFileAccess;
    SharedText &variable = file == "DBM" ? Glo_memofile : file == "DupesFile" ? Glo_dupefilename : Glo_transferfile;
    variable.set(name);
    if (present)
        write(inStartup("A.DAT"), "old");

    // The current folder plays no part.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const int result = f->open();
    QDir::setCurrent(before);

    QCOMPARE(result, code);
    QCOMPARE(f->lastError().code, code);
    QCOMPARE(f->isOpen(), code == 0);
    QCOMPARE(f->fileNameText(), name.trimmed());
    if (code == 0)
        QCOMPARE(f->file().fileName(), inStartup("A.DAT"));
    f->close();
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QFile a(inStartup("A.DAT"));
    if (after == "-") {
        QVERIFY(!a.exists());
    } else {
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), after);
    }
    QVERIFY(m_errors.stockMessages().isEmpty()); // the callers word their own messages
}

void TestOutsideFiles::sourceFollowsItsName()
{
    write(inStartup("one.csv"), "\"a,b\",c\r\n");
    write(inStartup("two.csv"), "x,y,z\r\n");
    Glo_transferfile.set(QStringLiteral("one.csv"));
    QCOMPARE(ImpFileAccess->open(), 0);
    QCOMPARE(ImpFileAccess->open(), 0); // a second use only counts
    Glo_transferfile.set(inStartup("two.csv"));
    ImpFileAccess->close();
    QVERIFY(ImpFileAccess->isOpen()); // an open file keeps its name
    ImpFileAccess->close();
    QVERIFY(!ImpFileAccess->isOpen());

    QCOMPARE(ImpFileAccess->open(), 0);
    CsvReader reader(ImpFileAccess->file());
    Csv::Record r;
    QCOMPARE(reader.readRecord(&r), Csv::ReadStatus::Ok);
    QCOMPARE(r.columns, (QStringList{"x", "y", "z"}));
    ImpFileAccess->shutdown();
    QVERIFY(!ImpFileAccess->isOpen() && !ImpFileAccess->file().isOpen());

    // A failure reported by a caller names the file as the variable holds it.
    ImpFileAccess->report(Msg::OpenFailed, StoreError(StoreCode::FileNotFound));
    QCOMPARE(m_errors.stockMessages().size(), 1);
    QCOMPARE(m_errors.stockMessages()[0].context.file, inStartup("two.csv"));
    m_errors.clear();
}

void TestOutsideFiles::duplicatesLines()
{
    Glo_dupefilename.set(QStringLiteral("DUPES.TXT"));
    QCOMPARE(DupesFileAccess->appendLine(u"early"), int(StoreCode::FileNotOpen));
    QCOMPARE(DupesFileAccess->open(), 0);
    QCOMPARE(DupesFileAccess->appendLine(u"Caf\u00e9"), 0);
    QCOMPARE(DupesFileAccess->appendLine(QString(120, u'x')), 0); // cut to its width
    QCOMPARE(DupesFileAccess->appendLine(u""), 0);
    // Others may read it while it is being written.
    QFile reader(inStartup("DUPES.TXT"));
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(reader.readAll(), "Caf\xe9\r\n" + QByteArray(DupesLineChars, 'x') + "\r\n\r\n");
    DupesFileAccess->close();
}

void TestOutsideFiles::duplicatesFileInASharedFolder_data()
{
    QTest::addColumn<QString>("planted");  // what stands under "DUPES.TXT" in a folder with mode 1777
    QTest::addColumn<QString>("told");     // the error's detail holds it; empty: opened
    QTest::addColumn<QByteArray>("notes"); // what the user's notes elsewhere then hold
    QTest::newRow("another user's link to the user's notes")
        << "others link"
        << "is a symbolic link that belongs to another user (nobody)" << QByteArray("my notes");
    QTest::newRow("the user's own link") << "own link"
                                         << "" << QByteArray("");
    QTest::newRow("a named pipe") << "fifo"
                                  << "is a named pipe (FIFO), not a file" << QByteArray("my notes");
    QTest::newRow("a folder") << "folder"
                              << "is a folder, not a file" << QByteArray("my notes");
}

// The duplicates file the import writes may be named in a folder others
// write in: a link of another user's there is not followed, and a named
// pipe is refused at once rather than waited on; the user's notes that a
// link would reach keep their bytes.
void TestOutsideFiles::duplicatesFileInASharedFolder()
{
    QFETCH(QString, planted);
    QFETCH(QString, told);
    QFETCH(QByteArray, notes);
    if (planted == "others link" && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared"));
    const QString shared = dir.filePath("shared"), dupes = dir.filePath("shared/DUPES.TXT");
    const QString notesFile = dir.filePath("notes.txt");
    QVERIFY(put(notesFile, "my notes"));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QByteArray name = QFile::encodeName(dupes);
    if (planted.endsWith("link")) {
        QVERIFY(QFile::link(notesFile, dupes));
        if (planted == "others link")
            QCOMPARE(::lchown(name.constData(), 65534, 65534), 0);
    } else if (planted == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    } else {
        QVERIFY(QDir(shared).mkdir("DUPES.TXT"));
    }
    Glo_dupefilename.set(dupes);
    const int result = DupesFileAccess->open();
    if (told.isEmpty()) {
        QCOMPARE(result, 0);
        QCOMPARE(DupesFileAccess->file().fileName(), dupes);
        DupesFileAccess->close();
    } else {
        QCOMPARE(result, int(StoreCode::FileSystemError));
        QVERIFY2(DupesFileAccess->lastError().detail.contains(told), qPrintable(DupesFileAccess->lastError().detail));
        QVERIFY(!DupesFileAccess->isOpen());
    }
    QCOMPARE(bytesOf(notesFile), notes);
}

QTEST_GUILESS_MAIN(TestOutsideFiles)
#include "tst_outsidefiles.moc"
