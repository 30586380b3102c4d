#include "appkit/procedures.h"
#include "namedcontrols.h"
#include "portdesk/import/asciiwizard.h"
#include "portdesk/import/dbfwizard.h"
#include "portdesk/import/importwindows.h"
#include "runtime/stockmessages.h"
#include "support_importrecords.h"
#include "support_wizardfixture.h"

#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QTreeWidget>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

// What an import's source may be when the user names it: a file, a link to
// one, or something that is no file - a named pipe (FIFO) that another user
// made, a folder, a device. First, Start and View File read a file however
// it is reached; anything else is refused at once with a message naming it,
// and the wizard goes on answering (a pipe is never waited on).
class TestImportSources : public QObject, protected ImportWizardFixture
{
    Q_OBJECT
public:
    enum class Kind { File, HardLink, OwnLink, OthersLink, Fifo, OthersLinkToFifo, Folder, Device };
    Q_ENUM(Kind)

private slots:
    void init();
    void cleanup();
    void whatTheSourceMayBe_data();
    void whatTheSourceMayBe();
    void sourceThatTurnedPipeAtStart_data();
    void sourceThatTurnedPipeAtStart();
    void pipeViewedIsRefused();

private:
    // Makes `name` (in the test's folder) a source of kind `kind` leading to
    // the file `real`; false when it cannot be made.
    bool makeSource(const QString &name, Kind kind, const QString &real);
    // Starts the wizard for `format` ("csv", "dbase") on the source `name`
    // and presses First.
    AsciiImportWizard *openOn(const QString &format, const QString &name);
};

namespace {

constexpr uid_t Nobody = 65534;

// A dBase III table of one character field NAME and the records `names`.
QByteArray dbaseTable(const QList<QByteArray> &names)
{
    QByteArray out(32, '\0');
    out[0] = 0x03;
    qToLittleEndian<quint32>(quint32(names.size()), out.data() + 4);
    qToLittleEndian<quint16>(32 + 32 + 1, out.data() + 8);
    qToLittleEndian<quint16>(1 + 10, out.data() + 10);
    QByteArray field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 10;
    out += field + '\r';
    for (const QByteArray &name : names)
        out += ' ' + name.leftJustified(10, ' ');
    return out + '\x1a';
}

} // namespace

void TestImportSources::init() { QVERIFY(openFrame(1)); }

void TestImportSources::cleanup() { closeFrame(); }

bool TestImportSources::makeSource(const QString &name, Kind kind, const QString &real)
{
    const QByteArray path = QFile::encodeName(file(name));
    const QByteArray pipe = QFile::encodeName(file(QStringLiteral("pipe")));
    switch (kind) {
    case Kind::File: return QFile::rename(real, file(name));
    case Kind::HardLink: return ::link(QFile::encodeName(real).constData(), path.constData()) == 0;
    case Kind::OwnLink: return QFile::link(real, file(name));
    case Kind::OthersLink: return QFile::link(real, file(name)) && ::lchown(path.constData(), Nobody, Nobody) == 0;
    case Kind::Fifo: // another user's where the test may give it away
        return ::mkfifo(path.constData(), 0666) == 0
               && (::geteuid() != 0 || ::chown(path.constData(), Nobody, Nobody) == 0);
    case Kind::OthersLinkToFifo:
        return ::mkfifo(pipe.constData(), 0666) == 0 && QFile::link(file(QStringLiteral("pipe")), file(name))
               && ::lchown(path.constData(), Nobody, Nobody) == 0;
    case Kind::Folder: return QDir().mkdir(file(name));
    case Kind::Device: return QFile::link(QStringLiteral("/dev/zero"), file(name));
    }
    return false;
}

AsciiImportWizard *TestImportSources::openOn(const QString &format, const QString &name)
{
    if (format == u"csv")
        return openWizard<AsciiImportWizard>(ImportASCIIProducts(), file(name),
                                             QStringLiteral("Comma-separated file to import"));
    return openWizard<DBaseImportWizard>(ImportDBaseProducts(), file(name),
                                         QStringLiteral("DBASE-type file to import"));
}

void TestImportSources::whatTheSourceMayBe_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("told"); // empty: First reads the file; %1 the source's path
    for (const QString &format : {QStringLiteral("csv"), QStringLiteral("dbase")}) {
        const QString prefix = format == u"csv" ? QStringLiteral("Error on Get(ImpFile) ") : QString();
        const QList<QPair<Kind, QString>> kinds{
            {Kind::File, {}},
            {Kind::HardLink, {}},
            {Kind::OwnLink, {}},
            {Kind::OthersLink, {}},
            {Kind::Fifo, prefix + "%1 is a named pipe (FIFO), not a file; it was not opened."},
            {Kind::OthersLinkToFifo, prefix + "%1 is a named pipe (FIFO), not a file; it was not opened."},
            {Kind::Folder, prefix + "%1 is a folder, not a file; it was not opened."},
            {Kind::Device, prefix + "%1 is a device, not a file; it was not opened."},
        };
        for (const auto &[kind, told] : kinds)
            QTest::addRow("%s, %s", qPrintable(format), QMetaEnum::fromType<Kind>().valueToKey(int(kind)))
                << format << kind << told;
    }
}

// First on the source: a file reached any way lists its first record (or
// its field names); anything else is refused at once, named, and the
// wizard still has no record and answers the next press.
void TestImportSources::whatTheSourceMayBe()
{
    QFETCH(QString, format);
    QFETCH(Kind, kind);
    QFETCH(QString, told);
    if ((kind == Kind::OthersLink || kind == Kind::OthersLinkToFifo) && ::geteuid() != 0)
        QSKIP("Only the superuser can give a file to another user.");
    const bool csv = format == u"csv";
    const QString name = csv ? QStringLiteral("SOURCE.CSV") : QStringLiteral("SOURCE.DBF");
    write("real", csv ? QByteArray("Anvil,12.5\r\n") : dbaseTable({"Anvil"}));
    QVERIFY(makeSource(name, kind, file("real")));
    if (!told.isEmpty())
        m_script->answerUnscripted(MessageAnswer::Ok); // what First says
    AsciiImportWizard *wizard = openOn(format, name);
    QVERIFY(wizard);
    auto *source = named<QTreeWidget>(wizard, QStringLiteral("Source File Field"));
    if (told.isEmpty()) {
        QCOMPARE(column(source, 1).value(0), csv ? QStringLiteral("Anvil") : QStringLiteral("NAME"));
        QVERIFY(wizard->recordLoaded());
        return;
    }
    QCOMPARE(m_script->asked().last().text, told.arg(file(name)));
    QCOMPARE(column(source, 1), QStringList{"Click on FIRST button"});
    QVERIFY(!wizard->recordLoaded());
    QVERIFY(!named<QPushButton>(wizard, QStringLiteral("Start"))->isEnabled());
    // The same press again: said again, at once.
    click(wizard, QStringLiteral("First"));
    QCOMPARE(m_script->asked().last().text, told.arg(file(name)));
}

void TestImportSources::sourceThatTurnedPipeAtStart_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("title"); // of the message that names the pipe
    QTest::addColumn<QString>("told");
    QTest::newRow("csv") << "csv"
                         << "Import Error"
                         << "Error opening: %1\r\nError: %1 is a named pipe (FIFO), not a file; it was not opened.|0 "
                            "records were imported.";
    QTest::newRow("dbase") << "dbase" << QString() << "%1 is a named pipe (FIFO), not a file; it was not opened.";
}

// The source read at First is replaced by a named pipe before Start: the
// run refuses it at once, names it, imports nothing and the wizard closes.
void TestImportSources::sourceThatTurnedPipeAtStart()
{
    QFETCH(QString, format);
    QFETCH(QString, title);
    QFETCH(QString, told);
    const bool csv = format == u"csv";
    const QString name = csv ? QStringLiteral("SOURCE.CSV") : QStringLiteral("SOURCE.DBF");
    write(name, csv ? QByteArray("Anvil,12.5\r\n") : dbaseTable({"Anvil"}));
    AsciiImportWizard *wizard = openOn(format, name);
    QVERIFY(wizard && wizard->recordLoaded());
    wizard->link(1, 1);
    QVERIFY(QFile::remove(file(name)));
    QCOMPARE(::mkfifo(QFile::encodeName(file(name)).constData(), 0666), 0);
    m_script->answerMessage(title, MessageAnswer::Ok);
    click(wizard, QStringLiteral("Start"));
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    QCOMPARE(m_script->asked().last().text, told.arg(file(name)));
    QVERIFY(storedRecords(ImportTarget::Products).isEmpty());
}

// View File on a source that is a named pipe: the viewer says it cannot
// load it, naming it, and does not open.
void TestImportSources::pipeViewedIsRefused()
{
    write("SOURCE.CSV", "Anvil,12.5\r\n");
    AsciiImportWizard *wizard = openOn(QStringLiteral("csv"), QStringLiteral("SOURCE.CSV"));
    QVERIFY(wizard && wizard->recordLoaded());
    QVERIFY(QFile::remove(file("SOURCE.CSV")));
    QCOMPARE(::mkfifo(QFile::encodeName(file("SOURCE.CSV")).constData(), 0666), 0);
    m_script->answerMessage(QStringLiteral("File Load Error"), MessageAnswer::Ok);
    click(wizard, QStringLiteral("View File"));
    QTRY_COMPARE(m_script->stockMessages().size(), 1);
    QCOMPARE(m_script->stockMessages()[0].stockNumber, int(Msg::FileLoadError));
    QVERIFY2(m_script->asked().last().text.contains(file("SOURCE.CSV") + " is a named pipe (FIFO), not a file"),
             qPrintable(m_script->asked().last().text));
    QVERIFY(!wizard->callee());
}

QTEST_MAIN(TestImportSources)
#include "tst_importsources.moc"
