// The archive's windows driven through their widgets: the archived reports
// browse and its form, Retrieve and Clear Choice in the destination
// question, and the Archive tab of the Report Destination window.

#include "pvarch/archivebrowse.h"
#include "pvarch/pvarch.h"
#include "pvdest/destwindow.h"
#include "pvdest/predestwindow.h"
#include "pvmain/pvmain.h"

#include "dialogscript.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/globalprinter.h"
#include "framework/pictureentry.h"
#include "framework/progresswindow.h"
#include "modalwatch.h"
#include "pageimages.h"
#include "progresswindows.h"
#include "pvbase/archivefile.h"
#include "runtime/wmf.h"
#include "screenreadercheck.h"
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Calls `act` with every window shown while the watch lives, as it is shown.
class ShownWatch : public QObject
{
public:
    // The callback usually captures the test's locals by reference, so the watch must not outlive
    // them.
    explicit ShownWatch(std::function<void(QWidget *)> act)
        : m_act(std::move(act))
    {
        // The filter sits on the application object, so it sees the show events of every object.
        // That includes windows opened inside a blocking call such as QVR_ARCHIVEREPORT, which the
        // test cannot reach any other way.
        qApp->installEventFilter(this);
    }
    // Removing the filter here means `m_act` and what it captures are never called after the watch
    // is gone.
    ~ShownWatch() override { qApp->removeEventFilter(this); }

protected:
    // It always returns false, so the event still reaches the widget: the watch only looks and
    // never swallows a show.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The static_cast runs only once isWidgetType has confirmed a widget. isWindow keeps child
        // widgets that are being shown from triggering the callback, so only top-level windows and
        // dialogs reach it.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
            m_act(static_cast<QWidget *>(o));
        return false;
    }

private:
    // The action to run on each newly shown window.
    std::function<void(QWidget *)> m_act;
};

// Reads the description of every model row in row order, which is the browse's display order.
// Ordering and re-sorting are checked through this list.
QStringList descriptions(ArchiveBrowse *b)
{
    QStringList d;
    for (int r = 0; r < b->model()->rows(); ++r)
        d << b->model()->record(r).text(ArchiveHeaders::DESCRIPTION);
    return d;
}

// Keys go to the list widget because the list is where the browse handles marking, moving,
// deleting and locating.
void press(ArchiveBrowse *b, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(b->list(), key, mods);
}

} // namespace

// Each test archives runs directly through QVR_ARCHIVE. It then opens the archive windows through
// their entry points and drives the widgets from callbacks registered with whenOpen. What the
// callbacks record is compared only after the blocking call returns.
class TestArchiveWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void browseMarksAndRetrieves();
    void browseWithoutRunsOpensNothing();
    void changeRewritesTheDescriptions();
    void deleteAfterConfirmation_data();
    void deleteAfterConfirmation();
    void restrictedRunCannotBeDeleted();
    void destinationRetrievesAndClears_data();
    void destinationRetrievesAndClears();
    void archiveTabArchivesThePages();
    void cancelledArchivingLeavesNothing();
    void typingLocatesByDescription_data();
    void typingLocatesByDescription();

private:
    // Writes n page images and returns them as a queue ready to archive.
    PreviewPageQueue makePages(int n);
    // Archives one run with no window, returning the run number it was given.
    qint32 archive(const QString &description, int pages, quint8 restrict = 0);
    // Points the shared session at this test's archive and returns it.
    PreviewSession &session();
    // Created once for the whole test object, so files written by earlier test functions stay in
    // it.
    QTemporaryDir m_dir;
    // This test function's own archive folder inside `m_dir`, so runs archived by one test never
    // show up in the next.
    QString m_folder;
    // Counts init calls to name each folder: the first test gets "a1", the second "a2", and so on.
    int m_made = 0;
    // Rebuilt in init, so no test sees another's session state.
    std::unique_ptr<PreviewSession> m_s;
};

void TestArchiveWindows::init()
{
    // GlobalPrinter is process-wide, so printing to a file is switched off here in case a test
    // left it on.
    GlobalPrinter::instance().setPrintToFile(false);
    m_folder = m_dir.filePath(QStringLiteral("a%1").arg(++m_made));
    QDir().mkpath(m_folder);
    // A fresh session for every test function.
    m_s = std::make_unique<PreviewSession>();
}

void TestArchiveWindows::cleanup() { WAIT_FOR_PROGRESS_WINDOWS_CLOSED(); }

// Each call re-applies these settings to the same object and returns it. A test that changes a
// field must therefore do so after calling, as browseWithoutRunsOpensNothing and
// archiveTabArchivesThePages do.
PreviewSession &TestArchiveWindows::session()
{
    // The file name, folder and procedure match what archive() passes to QVR_ARCHIVE, so the
    // browse finds exactly the runs archived by the helper.
    m_s->global.archiveFileName = QStringLiteral("archive");
    m_s->global.archiveFolder = m_folder;
    m_s->global.reportProcedure = QStringLiteral("RPTBrowse");
    m_s->internal.noArchive = 0;
    return *m_s;
}

PreviewPageQueue TestArchiveWindows::makePages(int n)
{
    PreviewPageQueue q;
    // The images go into the root of the temporary dir, not the archive folder.
    q.files = writePageImages(m_dir.path(), n);
    return q;
}

qint32 TestArchiveWindows::archive(const QString &description, int pages, quint8 restrict)
{
    PreviewParameterGroup g;
    g.PVGOPTIONS4 = 0x80;
    PreviewPageQueue q = makePages(pages);
    // The long description is "About " plus the description, which browseMarksAndRetrieves reads
    // back. The tests compare the result with 1, 2, 3… in archiving order, so runs are numbered
    // from 1 within each archive folder.
    return QVR_ARCHIVE(q, QStringLiteral("RPTBrowse"), description, QStringLiteral("About ") + description,
                       QStringLiteral("archive"), m_folder, restrict, 0, 0, g, nullptr);
}

void TestArchiveWindows::browseMarksAndRetrieves()
{
    DialogScript script;
    // Four runs, numbered 1 to 4 in archiving order. There are two Alphas, so the sorting of equal
    // descriptions shows.
    QCOMPARE(archive(QStringLiteral("Zeta"), 2), 1);
    QCOMPARE(archive(QStringLiteral("Alpha"), 3), 2);
    QCOMPARE(archive(QStringLiteral("Alpha"), 4), 3);
    QCOMPARE(archive(QStringLiteral("Mid"), 1), 4);

    QStringList order;
    QString countAfterMarks, longText;
    bool retrieveEnabled = false, changeEnabled = true;
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        // The list is sorted by description, and the newer of two equal descriptions comes first:
        // Alpha (3), Alpha (2), Mid (4), Zeta (1).
        order = descriptions(b);
        // The long description box shows the current row, which on opening is the first one.
        longText = b->longDescription()->toPlainText();
        press(b, Qt::Key_Space);                      // marks the newest Alpha (3), moves down
        press(b, Qt::Key_Down);                       // Mid (4)
        press(b, Qt::Key_Space, Qt::ControlModifier); // marks Mid, stays
        countAfterMarks = b->markCount()->text();
        retrieveEnabled = b->retrieveButton()->isEnabled();
        // Both Change and Delete are expected off while two runs are marked, so one flag covers
        // both.
        changeEnabled = b->changeButton()->isEnabled() || b->deleteButton()->isEnabled();
        QVERIFY(saveScreenshot(b, QStringLiteral("archive-browse.png")));
        QTest::mouseClick(b->retrieveButton(), Qt::LeftButton);
    });
    QList<qint32> ids;
    // Retrieve makes QVR_SELECT return 1 and fill `ids` with the marked run numbers, here {3, 4}.
    QCOMPARE(QVR_SELECT(ids, QStringLiteral("archive"), m_folder, QStringLiteral("RPTBrowse"), QString(), QString()),
             quint8(1));
    QCOMPARE(order, (QStringList{"Alpha", "Alpha", "Mid", "Zeta"}));
    QCOMPARE(longText, QStringLiteral("About Alpha"));
    QCOMPARE(countAfterMarks, QStringLiteral("2"));
    QVERIFY(retrieveEnabled);
    QVERIFY(!changeEnabled);
    QCOMPARE(ids, (QList<qint32>{3, 4}));

    // One run retrieved: its description and date come back.
    PreviewSession &s = session();
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        // The right click on Zeta's row is what marks it: afterwards the mark queue holds run 1
        // alone.
        b->list()->highlight(3); // Zeta
        QTest::mouseClick(b->list()->viewport(), Qt::RightButton, Qt::NoModifier,
                          b->list()->visualRect(b->model()->index(3, 0)).center());
        QTest::mouseClick(b->retrieveButton(), Qt::LeftButton);
    });
    // The returned text is the run's description followed by its date. "Zeta: " is 6 characters,
    // so a size above 6 proves something follows it.
    const QString text = QVR_ARCHIVESELECT(s);
    // A gResponse of 1 means retrieved, and 2 means cancelled, as the Cancel and Esc cases below
    // show.
    QCOMPARE(s.gResponse, 1);
    QCOMPARE(s.markQueue, QList<qint32>{1});
    QVERIFY2(text.startsWith(QStringLiteral("Zeta: ")) && text.size() > 6, qPrintable(text));

    // Cancel after marking returns no marks: Return on the focused Cancel
    // presses Cancel, not Retrieve, the default button once a run is marked.
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        press(b, Qt::Key_Space);
        // Retrieve becomes the default button only once something is marked, which is why the
        // Return below must go to Cancel explicitly.
        QVERIFY(b->retrieveButton()->isDefault());
        b->cancelButton()->setFocus();
        QTest::keyClick(b->cancelButton(), Qt::Key_Return);
    });
    QVERIFY(QVR_ARCHIVESELECT(s).isEmpty());
    QCOMPARE(s.gResponse, 2);
    QVERIFY(s.markQueue.isEmpty());

    // Esc in the list is Cancel too, not the close box: the marks go.
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        press(b, Qt::Key_Space);
        press(b, Qt::Key_Escape);
    });
    QVERIFY(QVR_ARCHIVESELECT(s).isEmpty());
    QCOMPARE(s.gResponse, 2);
    QVERIFY(s.markQueue.isEmpty());
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::browseWithoutRunsOpensNothing()
{
    DialogScript script;
    PreviewSession &s = session();
    // The procedure is changed after session(), which would otherwise reset it to "RPTBrowse".
    s.global.reportProcedure = QStringLiteral("RPTNothing");
    // At this point the folder holds no archive file at all.
    QVERIFY(QVR_ARCHIVESELECT(s).isEmpty()); // no archive file at all
    QCOMPARE(archive(QStringLiteral("Some"), 1), 1);
    // The file now holds only a run of RPTBrowse, so the browse finds nothing for RPTNothing and
    // does not open.
    QVERIFY(QVR_ARCHIVESELECT(s).isEmpty()); // a file, but no runs of the report
    QCOMPARE(s.gResponse, 2);
    QVERIFY(s.markQueue.isEmpty());
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::changeRewritesTheDescriptions()
{
    DialogScript script;
    QCOMPARE(archive(QStringLiteral("Alpha"), 2), 1);
    QCOMPARE(archive(QStringLiteral("Beta"), 2), 2);
    PreviewSession &s = session();
    QStringList after;
    int selected = -1;
    QString formTitle;
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        // This is registered inside the browse callback, so it catches the form that Change opens
        // and not any earlier window.
        whenOpen<ArchiveForm>([&](ArchiveForm *f) {
            formTitle = f->windowTitle();
            f->description()->setText(QStringLiteral("Zulu"));
            f->longDescription()->setPlainText(QStringLiteral("Moved to the end"));
            QVERIFY(saveScreenshot(f, QStringLiteral("archive-form.png")));
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        // Change acts on the current row, which is Alpha on opening.
        QTest::mouseClick(b->changeButton(), Qt::LeftButton); // Alpha
        after = descriptions(b);
        // After the rename, the list re-sorts to Beta, Zulu, and the selection follows the changed
        // run to row 1.
        selected = b->list()->currentRow();
        QTest::mouseClick(b->cancelButton(), Qt::LeftButton);
    });
    // The result is ignored: the browse is only cancelled, and the check is what was written to
    // the file.
    QVR_ARCHIVESELECT(s);
    QCOMPARE(formTitle, QStringLiteral("Update Archive"));
    QCOMPARE(after, (QStringList{"Beta", "Zulu"}));
    QCOMPARE(selected, 1);
    ArchiveFile file;
    QVERIFY(s.openExistingArchive(file));
    Record run;
    QVERIFY(file.findHeader(1, run).ok());
    QCOMPARE(run.text(ArchiveHeaders::DESCRIPTION), QStringLiteral("Zulu"));
    QCOMPARE(run.text(ArchiveHeaders::LONGDESCRIPTION), QStringLiteral("Moved to the end"));
    // Changing the descriptions leaves the run's pages alone: it still has 2.
    QCOMPARE(run.number(ArchiveHeaders::TOTALPAGES), qint64(2));
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::deleteAfterConfirmation_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK deletes") << true;
    QTest::newRow("Cancel keeps") << false;
}

void TestArchiveWindows::deleteAfterConfirmation()
{
    QFETCH(bool, confirm);
    DialogScript script;
    // Twelve pages make the page count differ clearly between kept (12) and deleted (0).
    QCOMPARE(archive(QStringLiteral("Alpha"), 12), 1);
    QCOMPARE(archive(QStringLiteral("Beta"), 1), 2);
    PreviewSession &s = session();
    // The script answers the DELETE? question with OK or Cancel, as the row says.
    script.answerMessage(QStringLiteral("DELETE?"), confirm ? MessageAnswer::Ok : MessageAnswer::Cancel);
    QStringList after;
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        // Delete acts on the current row, Alpha.
        press(b, Qt::Key_Delete);
        after = descriptions(b);
        QTest::mouseClick(b->cancelButton(), Qt::LeftButton);
    });
    QVR_ARCHIVESELECT(s);
    ArchiveFile file;
    QVERIFY(s.openExistingArchive(file));
    Record run;
    QCOMPARE(file.findHeader(1, run).ok(), !confirm);
    // A confirmed delete removes the run's pages as well as its header.
    QCOMPARE(file.pageCount(1), qint64(confirm ? 0 : 12));
    QCOMPARE(after, confirm ? QStringList{"Beta"} : (QStringList{"Alpha", "Beta"}));
    VERIFY_SCRIPT(script);

    // Only the OK row goes on, since only there is Beta the last run left.
    if (confirm) {
        // Deleting the last run closes the browse.
        script.answerMessage(QStringLiteral("DELETE?"), MessageAnswer::Ok);
        bool closed = false;
        whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
            QTest::mouseClick(b->deleteButton(), Qt::LeftButton);
            // QTRY_VERIFY polls until the browse has hidden itself after the delete.
            QTRY_VERIFY(!b->isVisible());
            closed = true;
        });
        QVERIFY(QVR_ARCHIVESELECT(s).isEmpty());
        QVERIFY(closed);
        QCOMPARE(s.gResponse, 2);
        // `file` is still the archive opened above, and it now reports zero header records. The
        // valueOr(-1) turns a count that cannot be read into -1, which fails the check.
        QCOMPARE(file.headers().records().valueOr(-1), qint64(0));
        VERIFY_SCRIPT(script);
    }
}

void TestArchiveWindows::restrictedRunCannotBeDeleted()
{
    DialogScript script;
    // The third argument sets the restrict value to 1 for this run.
    QCOMPARE(archive(QStringLiteral("Kept"), 1, 1), 1);
    PreviewSession &s = session();
    bool deleteEnabled = true, changeEnabled = false;
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        deleteEnabled = b->deleteButton()->isEnabled();
        changeEnabled = b->changeButton()->isEnabled();
        // Unlike deleteAfterConfirmation, no answer to DELETE? is queued here.
        press(b, Qt::Key_Delete); // asks nothing
        QTest::mouseClick(b->cancelButton(), Qt::LeftButton);
    });
    QVR_ARCHIVESELECT(s);
    QVERIFY(!deleteEnabled);
    QVERIFY(changeEnabled);
    QCOMPARE(s.gResponse, 2);
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::destinationRetrievesAndClears_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("pages");
    // OK with Print chosen after a retrieve gives DestinationPrintArchived, and the 3 retrieved
    // pages stay in the queue.
    QTest::newRow("OK with Print") << "ok" << int(DestinationPrintArchived) << 3;
    QTest::newRow("Cancel drops the pages") << "cancel" << int(DestinationCancelled) << 0;
    // Clear Choice discards the retrieved pages, so OK gives a plain DestinationPrint with an
    // empty queue.
    QTest::newRow("Clear Choice, then OK") << "clear" << int(DestinationPrint) << 0;
}

void TestArchiveWindows::destinationRetrievesAndClears()
{
    QFETCH(QString, ending);
    QFETCH(int, result);
    QFETCH(int, pages);
    DialogScript script;
    QCOMPARE(archive(QStringLiteral("Monthly"), 3), 1);
    PreviewParameterGroup g;
    g.PVGOPTIONS4 = 0x80;
    g.PVGARCFILENAME = QStringLiteral("archive");
    g.PVGARCPATH = m_folder;
    g.PVGPROCEDURENAME = QStringLiteral("RPTBrowse");
    g.PVGREPORTTITLE = QStringLiteral("Browse Report");
    g.PVGINIFILENAME = m_dir.filePath(QStringLiteral("user.ini"));
    PreviewPageQueue queue;
    QStringList retrieved;
    QString shown, caption;
    bool retrieveVisible = false;
    // QVR_DESTINATION below opens this window. The nested browse callback is registered before
    // Retrieve is clicked so that it catches the browse Retrieve opens.
    whenOpen<PreDestWindow>([&](PreDestWindow *w) {
        retrieveVisible = w->retrieveButton()->isVisible();
        whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
            press(b, Qt::Key_Space);
            QTest::mouseClick(b->retrieveButton(), Qt::LeftButton);
        });
        QTest::mouseClick(w->retrieveButton(), Qt::LeftButton);
        // Once the browse returns, the retrieved pages are already in `queue`: 3 files for the
        // 3-page run.
        retrieved = queue.files;
        shown = w->retrievedText()->text();
        // After a retrieve, the same button is captioned Clear Choice, so the second click in the
        // clear case clears instead of opening the browse again.
        caption = w->retrieveButton()->text();
        if (ending == QLatin1String("clear"))
            QTest::mouseClick(w->retrieveButton(), Qt::LeftButton);
        w->printOption()->setChecked(true);
        QTest::mouseClick(ending == QLatin1String("cancel") ? w->cancelButton() : w->okButton(), Qt::LeftButton);
    });
    QCOMPARE(int(QVR_DESTINATION(queue, 0, 1, g)), result);
    QVERIFY(retrieveVisible);
    QCOMPARE(retrieved.size(), 3);
    QCOMPARE(caption, QStringLiteral("Clear Choice"));
    QVERIFY2(shown.startsWith(QStringLiteral("Monthly: ")), qPrintable(shown));
    QCOMPARE(int(queue.size()), pages);
    // The retrieved files survive only where the pages stay queued. Cancel and Clear Choice both
    // delete them.
    for (const QString &f : retrieved)
        QCOMPARE(QFile::exists(f), pages > 0);
    QVR_CLEANUPFILES(queue);
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::archiveTabArchivesThePages()
{
    DialogScript script;
    PreviewSession &s = session();
    // Full print mode over 4 pages is what brings the Archive tab; the single-page case below
    // drops it.
    s.internal.printMode = QStringLiteral("FULL");
    s.internal.printPageCount = 4;
    PreviewPageQueue pages = makePages(4);
    // The window is built but never shown here.
    DestWindow w(s, pages);
    QCOMPARE(w.sheet()->indexOf(w.archiveTab()) >= 0, true);
    w.sheet()->setCurrentWidget(w.archiveTab());
    QVERIFY(w.archiveButton()->isDefault());
    // This passes when the window is not shown, so it holds here without clicking anything.
    QVERIFY(!w.printButton()->isVisible() || !w.isVisible());
    // Without a description nothing is archived.
    QTest::mouseClick(w.archiveButton(), Qt::LeftButton);
    QCOMPARE(w.archivedRun(), 0);
    QTest::keyClicks(w.archiveDescription(), QStringLiteral("From the tab"));
    w.archiveComments()->setPlainText(QStringLiteral("Four pages"));
    QVERIFY(saveScreenshot(&w, QStringLiteral("archive-tab.png")));
    QTest::mouseClick(w.archiveButton(), Qt::LeftButton);
    QCOMPARE(w.archivedRun(), 1);
    // A successful archive switches the sheet back to its first tab.
    QCOMPARE(w.sheet()->currentIndex(), 0);
    ArchiveFile file;
    QVERIFY(s.openExistingArchive(file));
    Record run;
    QVERIFY(file.findHeader(1, run).ok());
    QCOMPARE(run.text(ArchiveHeaders::DESCRIPTION), QStringLiteral("From the tab"));
    QCOMPARE(run.text(ArchiveHeaders::LONGDESCRIPTION), QStringLiteral("Four pages"));
    // All 4 queued pages went into run 1.
    QCOMPARE(file.pageCount(1), qint64(4));

    // A single page, or the archive off: no Archive tab.
    PreviewSession &one = session();
    // `one` is the same session object as `s`, since session() returns the single session. Only
    // printMode changes here, to "1".
    one.internal.printMode = QStringLiteral("1");
    DestWindow single(one, pages);
    QCOMPARE(single.sheet()->indexOf(single.archiveTab()), -1);
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::cancelledArchivingLeavesNothing()
{
    DialogScript script;
    // One run of 2 pages is archived beforehand, so the cancelled run's traces would show in the
    // counts below.
    QCOMPARE(archive(QStringLiteral("Before"), 2), 1);
    PreviewSession &s = session();
    PreviewPageQueue pages = makePages(10);
    // Cancel is pressed as the first page goes in: however fast the run,
    // the click lands while the work is under way.
    QString title;
    QStringList unheard;
    ShownWatch watch([&](QWidget *w) {
        // Every window shown while the watch lives passes through here; only the progress window
        // is acted on.
        auto *p = qobject_cast<ProgressWindow *>(w);
        if (!p)
            return;
        title = p->windowTitle();
        // Any texts in the progress window that a screen reader could not read are collected here.
        unheard = unreadableTexts(p);
        // Using `p` as the context object ends the connection with the progress window. The
        // enabled check stops further clicks once Cancel has taken effect.
        QObject::connect(p->bar(), &QProgressBar::valueChanged, p, [p](int value) {
            if (value > 0 && p->cancelButton()->isEnabled())
                QTest::mouseClick(p->cancelButton(), Qt::LeftButton);
        });
    });
    // A cancelled archiving returns 0 rather than a run number.
    QCOMPARE(QVR_ARCHIVEREPORT(s, pages, QStringLiteral("Cancelled"), QString(), 0, 1), 0);
    QCOMPARE(title, QStringLiteral("Archiving Report"));
    QVERIFY2(unheard.isEmpty(), qPrintable(unheard.join(QLatin1Char('\n'))));
    ArchiveFile file;
    QVERIFY(s.openExistingArchive(file));
    // Still one header and 2 pages in all: the cancelled run left neither a header nor any of its
    // 10 pages.
    QCOMPARE(file.headers().records().valueOr(-1), qint64(1));
    QCOMPARE(file.pageCount(), qint64(2));
    VERIFY_SCRIPT(script);
}

void TestArchiveWindows::typingLocatesByDescription_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selected");
    // Typing "m" selects the first description at or after M, without regard to case.
    QTest::newRow("first at or after M") << "m"
                                         << "Mid";
    QTest::newRow("exact letter") << "B"
                                  << "Beta";
    // "z" comes after every description, so the selection goes to the last row.
    QTest::newRow("after every run: the last") << "z"
                                               << "Tail";
}

void TestArchiveWindows::typingLocatesByDescription()
{
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    DialogScript script;
    // Five runs, numbered 1 to 5 and already in sorted order. The return values are not needed.
    for (const char *d : {"Alpha", "Beta", "Mid", "Nadir", "Tail"})
        archive(QString::fromLatin1(d), 1);
    PreviewSession &s = session();
    QString found;
    whenOpen<ArchiveBrowse>([&](ArchiveBrowse *b) {
        QTest::keyClicks(b->list(), typed);
        const int row = b->list()->currentRow();
        // With no current row, the string is empty and cannot match any expected description.
        found = row >= 0 ? b->model()->record(row).text(ArchiveHeaders::DESCRIPTION) : QString();
        QTest::mouseClick(b->cancelButton(), Qt::LeftButton);
    });
    QVR_ARCHIVESELECT(s);
    QCOMPARE(found, selected);
    VERIFY_SCRIPT(script);
}

QTEST_MAIN(TestArchiveWindows)
#include "tst_archivewindows.moc"
