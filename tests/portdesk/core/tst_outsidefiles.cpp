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
    QTest::addColumn<int>("folderMode");   // the folder "shared" that DUPES.TXT is named in
    QTest::addColumn<bool>("folderMine");  // else another user's (nobody's)
    QTest::addColumn<QString>("planted");  // what stands under "DUPES.TXT" there
    QTest::addColumn<QString>("told");     // the error's detail holds it; empty: opened
    QTest::addColumn<QByteArray>("notes"); // what the user's notes elsewhere then hold
    // Said in the words of the duplicates file, which is no export.
    const QString othersLink = QStringLiteral("is a symbolic link that belongs to another user (nobody), in a folder "
                                              "others may write in; it was not followed, and nothing was written. "
                                              "Have nobody or an administrator remove ");
    const struct
    {
        const char *name;
        int mode;
        bool mine;
        bool othersMayWrite;
    } folders[] = {
        {"sticky world-writable", 01777, true, true},
        {"sticky group-writable", 01770, true, true},
        {"sticky, another user's", 01775, false, true},
        {"the user's own", 0755, true, false},
    };
    for (const auto &f : folders) {
        const auto row = [&](const char *what, const QString &told, const QByteArray &notes) {
            QTest::addRow("%s folder: %s", f.name, what)
                << f.mode << f.mine << QString::fromLatin1(what) << told << notes;
        };
        // A link of another user's is followed only where no one else
        // could have put it there.
        row("others link", f.othersMayWrite ? othersLink : QString(), f.othersMayWrite ? "my notes" : "");
        row("own link", QString(), "");
        row("fifo", "is a named pipe (FIFO), not a file", "my notes");
        row("folder", "is a folder, not a file", "my notes");
        // A second name of the notes, the user's or another user's file
        // open to all: a new file takes the name, the notes keep theirs.
        row("hard link", QString(), "my notes");
        row("others file", QString(), "my notes");
    }
}

// The duplicates file the import writes may be named in a folder others
// write in: a link of another user's there is not followed, a named pipe is
// refused at once rather than waited on, and a file that stands under the
// name is not written into but replaced by a new one; the user's notes that
// a link or a second name would reach keep their bytes.
void TestOutsideFiles::duplicatesFileInASharedFolder()
{
    QFETCH(int, folderMode);
    QFETCH(bool, folderMine);
    QFETCH(QString, planted);
    QFETCH(QString, told);
    QFETCH(QByteArray, notes);
    if ((planted.startsWith("others") || !folderMine) && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared"));
    const QString shared = dir.filePath("shared"), dupes = dir.filePath("shared/DUPES.TXT");
    const QString notesFile = dir.filePath("notes.txt");
    QVERIFY(put(notesFile, "my notes"));
    const QByteArray name = QFile::encodeName(dupes);
    constexpr uid_t Nobody = 65534;
    if (planted.endsWith("link") && planted != "hard link") {
        QVERIFY(QFile::link(notesFile, dupes));
        if (planted == "others link")
            QCOMPARE(::lchown(name.constData(), Nobody, Nobody), 0);
    } else if (planted == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    } else if (planted == "folder") {
        QVERIFY(QDir(shared).mkdir("DUPES.TXT"));
    } else {
        QCOMPARE(::link(QFile::encodeName(notesFile).constData(), name.constData()), 0);
        if (planted == "others file") {
            QCOMPARE(::chown(name.constData(), Nobody, Nobody), 0);
            QCOMPARE(::chmod(name.constData(), 0666), 0);
        }
    }
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(folderMode)), 0);
    if (!folderMine)
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), Nobody, Nobody), 0);
    Glo_dupefilename.set(dupes);
    const int result = DupesFileAccess->open();
    if (told.isEmpty()) {
        QCOMPARE(result, 0);
        QCOMPARE(DupesFileAccess->file().fileName(), dupes);
        QCOMPARE(DupesFileAccess->appendLine(u"a duplicate"), 0);
        DupesFileAccess->close();
        // Written under its name (through the user's own link, into the
        // file the link points to), never wider open than a new file of
        // the user's.
        const QString written = planted.endsWith("link") && planted != "hard link" ? notesFile : dupes;
        QCOMPARE(bytesOf(written), QByteArray("a duplicate\r\n"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(written).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0022, mode_t(0));
    } else {
        QCOMPARE(result, int(StoreCode::FileSystemError));
        QVERIFY2(DupesFileAccess->lastError().detail.contains(told), qPrintable(DupesFileAccess->lastError().detail));
        QVERIFY2(DupesFileAccess->lastError().detail.contains(dupes), qPrintable(DupesFileAccess->lastError().detail));
        QVERIFY(!DupesFileAccess->isOpen());
    }
    if (notes != "")
        QCOMPARE(bytesOf(notesFile), notes);
}

QTEST_GUILESS_MAIN(TestOutsideFiles)
#include "tst_outsidefiles.moc"
