#include "appkit/procedures.h"
#include "callerwindow.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/entrypicture.h"
#include "framework/helpwindow.h"
#include "framework/pictureentry.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "runtime/daynumber.h"
#include "runtime/storecursor.h"
#include "screenshots.h"
#include "today.h"
#include "varmain/core/globals.h"
#include "varmain/records/contactforms.h"
#include "varmain/records/lookupbrowses.h"
#include "varmain/records/lookupwindows.h"
#include "varmain/records/productform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

FileAccess *fileOf(const QString &form)
{
    return form == u"UpdateCustomers" ? CustomersAccess : form == u"UpdateProducts" ? ProductsAccess : VendorsAccess;
}

} // namespace

// The vendor and customer forms through their widgets: priming, every kind
// of field saved and shown again, the category lookup, closing with
// changes, deleting.
class TestContactForms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newRecordPrimed_data();
    void newRecordPrimed();
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void categoryLookup();
    void dateKeysAndCalendar();
    void linkButtons();
    void closeWithChangesAndDelete();
    void selectStates();
    void formsAreWhole();
    void recordNoListShowsRefused_data();
    void recordNoListShowsRefused();

private:
    ContactFormWindow *openForm(const QString &name, int request, const Record &record);
    ContactFormWindow *activeForm() { return qobject_cast<ContactFormWindow *>(m_host->activeWindow()); }
    void addCategory(const QString &value);
    QList<Record> records(FileAccess *file);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    std::unique_ptr<MdiFrame> m_frame;
    WindowHost *m_host = nullptr;
    CallerWindow *m_caller = nullptr;
};

void TestContactForms::initTestCase()
{
    fillStates();
    registerContactForms();
    registerProductForm();
}

void TestContactForms::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    setStartupFolder(m_dir->path());
    DictionaryInit();
    setDataPath(m_dir->path() + QLatin1Char('/'));
    SetDataFileNames();
    m_frame = std::make_unique<MdiFrame>();
    m_host = &m_frame->host;
    QVERIFY(m_frame->showActive());
    m_caller = new CallerWindow;
    QVERIFY(m_host->start(m_caller));
}

void TestContactForms::cleanup()
{
    const QString problems = m_script->report();
    m_script->clear();
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    m_host->closeAll();
    m_frame.reset();
    m_host = nullptr;
    DictionaryKill();
    setShellOpener(nullptr);
    m_script.reset();
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

ContactFormWindow *TestContactForms::openForm(const QString &name, int request, const Record &record)
{
    ProcedureWindow *w = createRecordProcedure(name, request, record);
    if (!w)
        return nullptr;
    m_caller->open(w);
    return request == RequestDelete ? nullptr : activeForm();
}

void TestContactForms::addCategory(const QString &value)
{
    QCOMPARE(LookupAccess->open(), 0);
    Record r(&lookupDef());
    r.setText(LOO::CATEGORY, value);
    QCOMPARE(LookupAccess->insert(r), 0);
    LookupAccess->close();
}

QList<Record> TestContactForms::records(FileAccess *file)
{
    QList<Record> out;
    if (file->open() != 0)
        return out;
    StoreCursor cursor(file->table(), 0);
    Record r(file->def());
    while (cursor.next(r))
        out << r;
    file->close();
    return out;
}

void TestContactForms::newRecordPrimed_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ticked"); // "MFG", "PTB" or none
    QTest::newRow("vendor browse") << "UpdateVendors"
                                   << "Adding a Vendors Record"
                                   << "";
    QTest::newRow("manufacturer list") << "UpdateVendorsSelectMFG"
                                       << "Adding a Vendors Record"
                                       << "MFG";
    QTest::newRow("place-to-buy list") << "UpdateVendorsSelectPTB"
                                       << "Adding a Vendors Record"
                                       << "PTB";
    QTest::newRow("customer browse") << "UpdateCustomers"
                                     << "Adding a Customers Record"
                                     << "";
}

void TestContactForms::newRecordPrimed()
{
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(QString, ticked);
    FileAccess *file = fileOf(form);
    QCOMPARE(file->open(), 0);
    const Record fresh = file->newRecord();
    file->close();
    const Today today;
    ContactFormWindow *w = openForm(form, RequestInsert, fresh);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), title);
    for (int field : {VEN::LastName, VEN::FirstName, VEN::MI, VEN::PrimaryID})
        QCOMPARE(w->entry(field)->text(), QStringLiteral("."));
    QVERIFY(today.shown(EntryPicture::shortDate).contains(w->entry(VEN::VendDate)->text()));
    const bool vendor = form != u"UpdateCustomers";
    QCOMPARE(w->calendarButton() != nullptr, vendor);
    QCOMPARE(w->checkBox(VEN::MFG) != nullptr, vendor);
    if (vendor) {
        QCOMPARE(w->checkBox(VEN::MFG)->isChecked(), ticked == u"MFG");
        QCOMPARE(w->checkBox(VEN::PTB)->isChecked(), ticked == u"PTB");
    }
    QCOMPARE(w->sheet()->tabText(0), QStringLiteral("&General"));
    QCOMPARE(w->sheet()->tabText(1), QStringLiteral("International/&Memo"));
    QVERIFY(!HelpWindow::pagePath(w->helpKeyword()).isEmpty());
    // The "ST" list shows code and name, stores the code, and is wide enough
    // for its longest names.
    QComboBox *st = w->stateList();
    QCOMPARE(st->count(), int(Glo::states.size()));
    QCOMPARE(st->itemText(0), QStringLiteral("AB - Alberta"));
    QCOMPARE(st->itemText(st->count() - 1), QStringLiteral("WY - Wyoming"));
    QCOMPARE(st->itemData(st->findText(QStringLiteral("MD - Maryland"))).toString(), QStringLiteral("MD"));
    for (const QString &longest :
         {QStringLiteral("BC - British Columbia"), QStringLiteral("PE - Prince Edward Island")})
        QVERIFY(st->sizeHint().width() > st->fontMetrics().horizontalAdvance(longest));
    QCOMPARE(w->phoneTypeList(1)->count(), 6);
    // Every button is named by what it does; Help has a tip.
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(w))
            continue;
        const QString name = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty() && name != u"...", qPrintable(b->text()));
        if (name == u"Help")
            QVERIFY(!b->toolTip().isEmpty());
    }
    QCOMPARE(w->localPicker()->accessibleName(), QStringLiteral("Lookup Local Link"));
    // Nothing typed: closing asks nothing.
    w->cancelButton()->click();
    QTRY_COMPARE(m_caller->calls, 1);
    QCOMPARE(m_caller->result.response, int(ResponseCancelled));
}

void TestContactForms::fieldsRoundTrip_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("zipTyped");
    QTest::addColumn<QString>("zipStored");
    QTest::newRow("vendor: free-text ZIP") << "UpdateVendors"
                                           << "K1A 0B1"
                                           << "K1A 0B1";
    QTest::newRow("customer: ZIP+4") << "UpdateCustomers"
                                     << "12345-6789"
                                     << "12345-6789";
}

void TestContactForms::fieldsRoundTrip()
{
    QFETCH(QString, form);
    QFETCH(QString, zipTyped);
    QFETCH(QString, zipStored);
    const bool vendor = form != u"UpdateCustomers";
    FileAccess *file = fileOf(form);
    addCategory(QStringLiteral("Wholesale"));
    ContactFormWindow *w = openForm(form, RequestInsert, Record(vendor ? &vendorsDef() : &customersDef()));
    QVERIFY(w);
    w->entry(VEN::VendorName)->setText(QStringLiteral("Acme Tools"));
    w->entry(VEN::Category)->setText(QStringLiteral("Wholesale"));
    w->entry(VEN::PhoneNum)->setText(QStringLiteral("(555) 123-4567"));
    w->entry(VEN::Extension)->setText(QStringLiteral("42"));
    w->entry(VEN::ZipCode)->setText(zipTyped);
    w->entry(VEN::VendDate)->setText(EntryPicture::shortDate(DayNumber::dateNumber(3, 9, 2024)));
    w->stateList()->setCurrentIndex(w->stateList()->findData(QStringLiteral("OR")));
    w->phoneTypeList(2)->setCurrentText(QStringLiteral("Cellular"));
    if (vendor) {
        w->entry(VEN::LLink)->setText(QStringLiteral("/srv/acme/index.html"));
        w->checkBox(VEN::PTB)->setChecked(true);
    }
    const int country = vendor ? int(VEN::Country) : int(CUS::Country);
    w->entry(country)->setText(QStringLiteral("Norway"));
    w->memo()->setPlainText(QStringLiteral("Two lines\nof notes"));
    m_script->answerMessage(QStringLiteral("Record Added"), MessageAnswer::No);
    w->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    QTRY_COMPARE(m_caller->calls, 1);
    QCOMPARE(m_caller->result.response, int(ResponseCompleted));

    const QList<Record> saved = records(file);
    QCOMPARE(saved.size(), 1);
    const Record &r = saved.first();
    QCOMPARE(r.text(VEN::PhoneNum), QStringLiteral("5551234567"));
    QCOMPARE(r.text(VEN::Extension), QStringLiteral("42"));
    QCOMPARE(r.text(VEN::ZipCode), zipStored);
    QCOMPARE(r.text(VEN::VendDate).toInt(), DayNumber::dateNumber(3, 9, 2024));
    QCOMPARE(r.text(VEN::State), QStringLiteral("OR"));
    QCOMPARE(r.text(VEN::PhoneType), QString()); // untouched list: blank
    QCOMPARE(r.text(VEN::PhoneType2), QStringLiteral("Cellular"));
    QCOMPARE(r.text(country), QStringLiteral("Norway"));
    QCOMPARE(r.memo(), QStringLiteral("Two lines\nof notes"));
    if (vendor) {
        QCOMPARE(r.text(VEN::PTB), QStringLiteral("Y"));
        QCOMPARE(r.text(VEN::MFG), QStringLiteral("N"));
    }

    // Changing it shows every value again, through its picture.
    w = openForm(form, RequestChange, r);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(),
             vendor ? QStringLiteral("Changing a Vendors Record") : QStringLiteral("Changing a Customers Record"));
    QCOMPARE(w->entry(VEN::PhoneNum)->text(), QStringLiteral("(555) 123-4567"));
    QCOMPARE(w->entry(VEN::ZipCode)->text(), zipTyped);
    QCOMPARE(w->stateList()->currentData().toString(), QStringLiteral("OR"));
    QCOMPARE(w->phoneTypeList(2)->currentText(), QStringLiteral("Cellular"));
    QCOMPARE(w->memo()->toPlainText(), QStringLiteral("Two lines\nof notes"));
    if (vendor)
        QVERIFY(w->checkBox(VEN::PTB)->isChecked() && !w->checkBox(VEN::MFG)->isChecked());
    // Ctrl+' puts back what OK saved last.
    w->phoneTypeList(2)->setCurrentText(QStringLiteral("Fax"));
    w->phoneTypeList(2)->setFocus();
    QTest::keyClick(w->phoneTypeList(2), Qt::Key_Apostrophe, Qt::ControlModifier);
    QCOMPARE(w->phoneTypeList(2)->currentText(), QStringLiteral("Cellular"));
    w->cancelButton()->click(); // no change left: no question
    QTRY_COMPARE(m_caller->calls, 2);
}

void TestContactForms::categoryLookup()
{
    addCategory(QStringLiteral("Hardware"));
    addCategory(QStringLiteral("Retail"));
    ContactFormWindow *w = openForm(QStringLiteral("UpdateVendors"), RequestInsert, Record(&vendorsDef()));
    QVERIFY(w);
    PictureEntry *category = w->entry(VEN::Category);
    QTRY_COMPARE(QApplication::focusWidget(), w->entry(VEN::VendorName));

    // Entering the blank category opens the pick list; its choice is taken.
    QTest::keyClick(w->entry(VEN::VendorName), Qt::Key_Tab);
    LookupBrowseWindow *pick = nullptr;
    QTRY_VERIFY((pick = qobject_cast<LookupBrowseWindow *>(m_host->activeWindow())));
    QVERIFY(pick->selectButton()->isVisible());
    QTRY_VERIFY(pick->selectButton()->isEnabled());
    pick->selectButton()->click();
    QTRY_COMPARE(category->text(), QStringLiteral("Hardware"));
    QCOMPARE(m_host->activeWindow(), w);
    QTRY_COMPARE(QApplication::focusWidget(), category);

    // A known category typed by hand is accepted without the list.
    category->setText(QStringLiteral("retail"));
    QTest::keyClick(category, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), category);
    DRAIN_EVENTS();
    QCOMPARE(m_host->activeWindow(), w);

    // An unknown one stays as typed until the entry is entered again; a
    // cancelled list leaves it so, and the list does not come back by itself.
    category->setText(QStringLiteral("Unknown"));
    QTest::keyClick(category, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY((pick = qobject_cast<LookupBrowseWindow *>(m_host->activeWindow())));
    pick->closeButton()->click();
    QTRY_COMPARE(m_host->activeWindow(), w);
    DRAIN_EVENTS();
    QCOMPARE(m_host->activeWindow(), w);
    QCOMPARE(category->text(), QStringLiteral("Unknown"));
}

void TestContactForms::dateKeysAndCalendar()
{
    const int start = DayNumber::dateNumber(1, 31, 2024);
    Record r(&vendorsDef());
    r.setText(VEN::VendorName, u"Acme");
    r.setText(VEN::VendDate, QString::number(start));
    ContactFormWindow *w = openForm(QStringLiteral("UpdateVendors"), RequestChange, r);
    QVERIFY(w);
    PictureEntry *date = w->entry(VEN::VendDate);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Plus);
    QCOMPARE(date->storedValue().toInt(), start + 1);
    QTest::keyClick(date, Qt::Key_Down);
    QCOMPARE(date->storedValue().toInt(), start + 8);
    QTest::keyClick(date, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(date->storedValue().toInt(), DayNumber::dateNumber(2, 29, 2024));
    QTest::keyClick(date, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(date->storedValue().toInt(), DayNumber::dateNumber(3, 1, 2023)); // 29 Feb 2023 rolls over
    QTest::keyClick(date, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(date->storedValue().toInt(), DayNumber::dateNumber(1, 1, 2023));
    const Today today;
    QTest::keyClick(date, Qt::Key_Home);
    QVERIFY(today.has(date->storedValue().toInt()));

    // The calendar button starts at the entry's date; a blank answer keeps it.
    m_script->answerCalendar(QString());
    m_script->answerCalendar(QString::number(start));
    w->calendarButton()->click();
    QVERIFY(today.has(date->storedValue().toInt()));
    w->calendarButton()->click();
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(date->storedValue().toInt(), start);
}

void TestContactForms::linkButtons()
{
    QList<QUrl> opened;
    setShellOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    for (const QString &form : {QStringLiteral("UpdateVendors"), QStringLiteral("UpdateCustomers")}) {
        opened.clear();
        ContactFormWindow *w
            = openForm(form, RequestInsert, Record(form == u"UpdateVendors" ? &vendorsDef() : &customersDef()));
        QVERIFY(w);
        const QString page = m_dir->filePath(QStringLiteral("page.html"));
        m_script->answerFile(page);
        m_script->answerFile(QString());
        w->localPicker()->click();
        w->internetPicker()->click(); // cancelled: unchanged
        VERIFY_SCRIPT(*m_script);
        QCOMPARE(m_script->asked().at(m_script->asked().size() - 2).title, QStringLiteral("Choose File To Open"));
        w->localLinkButton()->click();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(page)});
        m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
        w->cancelButton()->click();
        VERIFY_SCRIPT(*m_script);
        QTRY_VERIFY(!m_caller->callee());
    }
}

void TestContactForms::closeWithChangesAndDelete()
{
    Record r(&vendorsDef());
    r.setText(VEN::VendorName, u"Acme");
    QCOMPARE(VendorsAccess->open(), 0);
    QCOMPARE(VendorsAccess->insert(r), 0);
    VendorsAccess->close();
    r = records(VendorsAccess).first();

    // Closing with a change: "Save Record" Yes saves it.
    ContactFormWindow *w = openForm(QStringLiteral("UpdateVendors"), RequestChange, r);
    QVERIFY(w);
    w->checkBox(VEN::MFG)->setChecked(true);
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::Yes);
    w->requestClose();
    VERIFY_SCRIPT(*m_script);
    QTRY_COMPARE(m_caller->calls, 1);
    QCOMPARE(m_caller->result.response, int(ResponseCompleted));
    r = records(VendorsAccess).first();
    QCOMPARE(r.text(VEN::MFG), QStringLiteral("Y"));

    // Delete: no window, "Confirm Delete" decides.
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::No);
    openForm(QStringLiteral("UpdateVendors"), RequestDelete, r);
    QTRY_COMPARE(m_caller->calls, 2);
    QCOMPARE(m_caller->result.response, int(ResponseCancelled));
    QCOMPARE(records(VendorsAccess).size(), 1);
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Yes);
    openForm(QStringLiteral("UpdateVendors"), RequestDelete, r);
    QTRY_COMPARE(m_caller->calls, 3);
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_caller->result.response, int(ResponseCompleted));
    QCOMPARE(records(VendorsAccess).size(), 0);
}

void TestContactForms::selectStates()
{
    m_script->answerMessage(QStringLiteral("Procedure not defined"), MessageAnswer::Ok);
    QCOMPARE(SelectStates(), int(ResponseCancelled));
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().last().text, QStringLiteral("The Procedure SelectStates has not been defined."));
}

// The vendor and customer forms are whole on every tab (as they open, and at
// their least size where they have one). With VARN_SCREENSHOTS naming a
// folder, pictures of them for a person to look at.
void TestContactForms::formsAreWhole()
{
    QCOMPARE(VendorsAccess->open(), 0);
    Record fresh = VendorsAccess->newRecord();
    VendorsAccess->close();
    for (const QString &form : {QStringLiteral("UpdateVendors"), QStringLiteral("UpdateCustomers")}) {
        ContactFormWindow *w
            = openForm(form, RequestInsert, form == u"UpdateVendors" ? fresh : Record(&customersDef()));
        QVERIFY(w);
        for (int tab = 0; tab < w->sheet()->count(); ++tab) {
            w->sheet()->setCurrentIndex(tab);
            VERIFY_WHOLE(w);
            const QString page = tab == 0 ? QString() : QStringLiteral("-%1").arg(tab + 1);
            QVERIFY(saveScreenshot(w->subWindow(), form.toLower() + page + QStringLiteral(".png")));
        }
        m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
        w->cancelButton()->click();
        QTRY_VERIFY(!m_caller->callee());
        m_script->clear();
    }
}

void TestContactForms::recordNoListShowsRefused_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QList<int>>("blanked"); // entries given only blanks
    QTest::addColumn<QString>("refusal");    // the message's title; empty: saved
    const QList<int> contactKeys = {VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI};
    QTest::newRow("product, nothing typed") << "UpdateProducts" << QList<int>{} << "Blank Description";
    QTest::newRow("product, blanks typed") << "UpdateProducts" << QList<int>{PRO::Description} << "Blank Description";
    QTest::newRow("vendor without a name, primed names kept") << "UpdateVendors" << QList<int>{VEN::VendorName} << "";
    QTest::newRow("vendor with every listed field blank") << "UpdateVendors" << contactKeys << "Blank Vendor";
    QTest::newRow("customer with every field blank: listed by company") << "UpdateCustomers" << contactKeys << "";
}

// A record that no list of its file would show (every key that lists the
// file leaves it out) is refused with a message and the form stays open;
// one that some list shows is saved.
void TestContactForms::recordNoListShowsRefused()
{
    QFETCH(QString, form);
    QFETCH(QList<int>, blanked);
    QFETCH(QString, refusal);
    FileAccess *file = fileOf(form);
    QCOMPARE(file->open(), 0);
    const Record fresh = file->newRecord();
    file->close();
    ProcedureWindow *w = createRecordProcedure(form, RequestInsert, fresh);
    QVERIFY(w);
    m_caller->open(w);
    auto *update = qobject_cast<UpdateForm *>(m_host->activeWindow());
    QVERIFY(update);
    auto *product = qobject_cast<ProductFormWindow *>(update);
    auto *contact = qobject_cast<ContactFormWindow *>(update);
    for (int field : blanked)
        (product ? product->entryOf(field) : contact->entry(field))->setText(QStringLiteral("   "));
    QCOMPARE(file->open(), 0);
    if (refusal.isEmpty()) {
        m_script->answerMessage(QStringLiteral("Record Added"), MessageAnswer::No);
        QVERIFY(update->accept());
        VERIFY_SCRIPT(*m_script);
        QCOMPARE(file->table().records().valueOr(-1), 1);
        bool listed = false;
        for (int k = 0; k < file->def()->keys.size() && !listed; ++k) {
            StoreCursor c(file->table(), k);
            Record r;
            listed = c.next(r);
        }
        QVERIFY(listed);
    } else {
        m_script->answerMessage(refusal, MessageAnswer::Ok);
        QVERIFY(!update->accept());
        VERIFY_SCRIPT(*m_script);
        QVERIFY(!update->isClosed());
        QCOMPARE(file->table().records().valueOr(-1), 0);
        const int key = product ? int(PRO::Description) : int(VEN::VendorName);
        QCOMPARE(QApplication::focusWidget(), product ? product->entryOf(key) : contact->entry(key));
        QVERIFY(m_script->asked().last().text.contains(QStringLiteral("never listed")));
    }
    file->close();
}

QTEST_MAIN(TestContactForms)
#include "tst_contactforms.moc"
