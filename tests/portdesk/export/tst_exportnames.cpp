#include "dictionary/dictionary.h"
#include "filebytes.h"
#include "portdesk/core/workfile.h"
#include "portdesk/export/exportpass.h"
#include "runtime/filereplace.h"
#include "runtime/storetable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// What may stand under the names an export uses in a folder that others may
// write in (world- or group-writable with the sticky bit, or another
// user's) and in the user's own: its journal's draft, the backup of the old
// table, the export file, its memo file and its code-page file. For each thing
// someone can put there - a hard link to the user's notes made during the
// run, another user's symbolic link, the user's own link, a named pipe, a
// folder - what is written and what the user is told.
class TestExportNames : public QObject
{
    Q_OBJECT
public:
    enum class Kind { HardLinkDuringRun, OthersLink, OwnLink, Fifo, Folder };
    Q_ENUM(Kind)

private slots:
    void initTestCase();
    void cleanupTestCase();
    void whatStandsUnderTheNames_data();
    void whatStandsUnderTheNames();

private:
    QTemporaryDir m_data;
};

namespace {

constexpr uid_t Nobody = 65534;

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

void TestExportNames::initTestCase()
{
    QVERIFY(m_data.isValid());
    setStartupFolder(m_data.path());
    setDataPath(m_data.path() + u'/');
    DictionaryInit();
    WorkFileInit();
    SetDataFileNames();
    StoreTable products(&productsDef());
    QVERIFY(products.create(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    QVERIFY(products.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    Record p(&productsDef());
    for (const char *name : {"Widget", "Gadget"}) {
        p.clear();
        p.setRowId(0);
        p.setText(PRO::Description, QString::fromLatin1(name));
        p.setMemo(QStringLiteral("memo of ") + QString::fromLatin1(name));
        QVERIFY(products.insert(p).ok());
    }
}

void TestExportNames::cleanupTestCase()
{
    WorkFileKill();
    DictionaryKill();
}

void TestExportNames::whatStandsUnderTheNames_data()
{
    QTest::addColumn<QString>("folder"); // the kind of folder the export is written in
    QTest::addColumn<QString>("target"); // the export file: "DATA.DBF" is a dBase IV export, else comma-delimited
    QTest::addColumn<QString>("name");   // where the thing stands
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("told");      // what the user is told; empty: the export completes without a word
    QTest::addColumn<bool>("beforeRun");    // told when the export opens, before its run
    QTest::addColumn<bool>("notesWritten"); // the user's notes hold the export (the link was followed)
    for (const char *folder :
         {"sticky world-writable", "sticky group-writable", "sticky, another user's", "the user's own"}) {
        // Another user's link is followed only where no one else may write.
        const bool othersMayWrite = qstrcmp(folder, "the user's own") != 0;
        const auto rows = [folder](const QString &target, const QString &name, const QList<QPair<Kind, QString>> &told,
                                   bool atTheRun) {
            for (const auto &[kind, text] : told) {
                const bool completes = text.isEmpty();
                QTest::addRow("%s folder, %s: %s", folder, qPrintable(name),
                              QMetaEnum::fromType<Kind>().valueToKey(int(kind)))
                    << QString::fromLatin1(folder) << target << name << kind << text
                    << (!completes && atTheRun && kind != Kind::HardLinkDuringRun)
                    << (completes && (kind == Kind::OwnLink || kind == Kind::OthersLink));
            }
        };
        // The draft of the pair's journal is made new when the export has
        // run; one there before is named when the export opens.
        const QString draftLeft = QStringLiteral("it was left as it is, and %1 cannot be replaced while it is there");
        rows("DATA.DBF", "DATA.DBF-replacing.new",
             {{Kind::HardLinkDuringRun, "exists already (it belongs to "},
              {Kind::OthersLink, "is a symbolic link that belongs to nobody, not a journal of this program"},
              {Kind::OwnLink, "is a symbolic link that belongs to "},
              {Kind::Fifo, draftLeft},
              {Kind::Folder, "is a folder that belongs to "}},
             true);
        // The old table's backup is made new while the export is put in
        // place: things put there at that moment are named and left.
        rows("DATA.DBF", "DATA.DBF-old",
             {{Kind::HardLinkDuringRun, "cannot be kept as %2: File exists"},
              {Kind::OthersLink, "cannot be kept as %2: File exists"},
              {Kind::OwnLink, "cannot be kept as %2: File exists"},
              {Kind::Fifo, "cannot be kept as %2: File exists"},
              {Kind::Folder, "cannot be kept as %2: File exists"}},
             false);
        // The export's own names: a hard link there is only a name, and the
        // user's own link is followed as always.
        const QString othersLink = othersMayWrite
                                       ? QStringLiteral("%2 is a symbolic link that belongs to another user (nobody), "
                                                        "in a folder others may write in; it was not followed, and "
                                                        "nothing was written. Export under another name, or have "
                                                        "nobody or an administrator remove %2.")
                                       : QString();
        for (const auto &[target, name] :
             {std::pair{"DATA.DBF", "DATA.DBF"}, {"DATA.DBF", "DATA.DBT"}, {"OUT.CSV", "OUT.CSV"}})
            rows(target, name,
                 {{Kind::HardLinkDuringRun, QString()},
                  {Kind::OthersLink, othersLink},
                  {Kind::OwnLink, QString()},
                  {Kind::Fifo, "%2 is a named pipe (FIFO), not a file; nothing was written."},
                  {Kind::Folder, "%2 is a folder, not a file; nothing was written."}},
                 true);
        // A code-page file beside the table is written again with it: a
        // link there to a file in another folder makes no pair with the
        // table, and is said so.
        const QString notAPair = QStringLiteral("cannot be replaced as one pair");
        rows("DATA.DBF", "DATA.CPG",
             {{Kind::HardLinkDuringRun, QString()},
              {Kind::OthersLink, othersMayWrite ? othersLink : notAPair},
              {Kind::OwnLink, notAPair},
              {Kind::Fifo, "%2 is a named pipe (FIFO), not a file; nothing was written."},
              {Kind::Folder, "%2 is a folder, not a file; nothing was written."}},
             true);
    }
}

void TestExportNames::whatStandsUnderTheNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(Kind, kind);
    QFETCH(QString, told);
    QFETCH(bool, beforeRun);
    QFETCH(bool, notesWritten);
    const bool root = ::geteuid() == 0;
    if ((kind == Kind::OthersLink || folder.contains("another user")) && !root)
        QSKIP("Only the superuser can give a file to another user.");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("home") && QDir(dir.path()).mkpath("shared"));
    const QString shared = dir.filePath("shared");
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), folder.contains("group") ? 01770
                                                            : folder.contains("own") ? 0755
                                                                                     : 01777),
             0);
    if (folder.contains("another user"))
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), Nobody, Nobody), 0);
    const bool dbase = target == u"DATA.DBF";
    QStringList targets{QDir(shared).filePath(target)};
    QByteArrayList olds{dbase ? "old table" : "old,csv"};
    if (dbase) {
        targets << QDir(shared).filePath("DATA.DBT");
        olds << "old memo";
    }
    for (int i = 0; i < targets.size(); ++i)
        QVERIFY(put(targets.at(i), olds.at(i)));
    const QString planted = QDir(shared).filePath(name);
    // The user's notes: a file (or, for a dBase export, a pair) of the
    // user's elsewhere, named as the export's file that the planted thing is put under.
    const QString ext = name.endsWith(u".DBT") || name.endsWith(u".CSV") ? name.right(4) : QStringLiteral(".DBF");
    const QString notes = dir.filePath("home/NOTES" + ext);
    QVERIFY(put(notes, "my notes"));
    // A link under one of the pair's names comes with the user's own link
    // under the other, to the other file of the user's pair: a table and its
    // memo file are replaced only together, in one folder.
    const int linked = targets.indexOf(planted);
    if (dbase && linked >= 0 && (kind == Kind::OwnLink || kind == Kind::OthersLink)) {
        const QString other = dir.filePath(linked == 0 ? "home/NOTES.DBT" : "home/NOTES.DBF");
        QVERIFY(put(other, "my other notes"));
        QVERIFY(QFile::remove(targets.at(1 - linked)) && QFile::link(other, targets.at(1 - linked)));
    }
    told.replace(QStringLiteral("%1"), QDir(shared).filePath(target)).replace(QStringLiteral("%2"), planted);

    // Someone else's things are theirs; the user's own link and hard link
    // (to the user's notes) are the user's.
    const auto plant = [&] {
        QFile::remove(planted);
        bool made = false;
        switch (kind) {
        case Kind::HardLinkDuringRun:
            made = ::link(QFile::encodeName(notes).constData(), QFile::encodeName(planted).constData()) == 0;
            break;
        case Kind::OthersLink:
        case Kind::OwnLink: made = QFile::link(notes, planted); break;
        case Kind::Fifo: made = ::mkfifo(QFile::encodeName(planted).constData(), 0666) == 0; break;
        case Kind::Folder: made = QDir().mkdir(planted); break;
        }
        const bool others = kind == Kind::OthersLink || ((kind == Kind::Fifo || kind == Kind::Folder) && root);
        return made && (!others || ::lchown(QFile::encodeName(planted).constData(), Nobody, Nobody) == 0);
    };
    // The backup's name is taken at the moment the export makes it, just
    // after its journal took its name (the first rename); a hard link is
    // made once the export is under way; the rest are there before.
    const bool atBackup = name.endsWith(u"-old");
    const bool duringRun = atBackup || kind == Kind::HardLinkDuringRun;
    if (!duringRun)
        QVERIFY(plant());
    bool plantedAtBackup = false;
    FileReplacement::setRenameHook([&](int n) {
        if (atBackup && n == 1)
            plantedAtBackup = plant();
    });
    const auto unhook = qScopeGuard([] { FileReplacement::setRenameHook({}); });

    ExportJob job;
    job.file = ExportFile::Products;
    job.format = dbase ? ExportFormat::DBase4 : ExportFormat::Comma;
    job.target = targets.first();
    job.source = exportMember(job.file).storedName();
    job.tags = QList<bool>(exportMember(job.file).catalogue().size(), true);
    job.dayType = QStringLiteral("mm/dd/yyyy");
    QString said;
    {
        ExportPass pass(job);
        const Result<void, ExportError> created = pass.create();
        QCOMPARE(created.ok(), !beforeRun);
        if (!created) {
            said = created.error().text;
        } else {
            if (kind == Kind::HardLinkDuringRun && !atBackup)
                QVERIFY(plant());
            const auto ran = pass.run();
            QVERIFY(ran && *ran == ExportPass::Outcome::Completed);
            const Result<void, ExportError> committed = pass.commit();
            said = committed ? QString() : committed.error().text;
        }
    }
    QCOMPARE(plantedAtBackup, atBackup);
    if (told.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said));
    } else {
        QVERIFY2(said.contains(told), qPrintable(said));
        QVERIFY2(said.contains(planted), qPrintable(said));
    }
    QCOMPARE(bytesOf(notes) != "my notes", notesWritten);
    // Refused: the export's files as they were, the thing put there left
    // where it stands, nothing of the export's behind.
    if (!told.isEmpty()) {
        for (int i = 0; i < targets.size(); ++i)
            if (targets.at(i) != planted)
                QVERIFY(bytesOf(targets.at(i)) == olds.at(i) || bytesOf(targets.at(i)) == "my other notes");
        QVERIFY(exists(planted));
        QVERIFY(QDir(shared).entryList({"*.partial", "*-replacing"}, QDir::AllEntries | QDir::System).isEmpty());
        return;
    }
    // Completed: each name holds the export (or is the link to the notes,
    // which do), and the notes reached through a hard link kept theirs.
    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray now = bytesOf(targets.at(i));
        QVERIFY(now != olds.at(i) && now != "my notes" && now != "my other notes");
    }
    if (kind == Kind::HardLinkDuringRun)
        QCOMPARE(bytesOf(notes), QByteArray("my notes"));
    QVERIFY(QDir(shared).entryList({"*.partial", "*-replacing*", "*-old*"}, QDir::AllEntries | QDir::System).isEmpty());
}

QTEST_GUILESS_MAIN(TestExportNames)
#include "tst_exportnames.moc"
