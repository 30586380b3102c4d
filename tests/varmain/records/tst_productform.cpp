/*
 * Drives the product record form the way a user would and checks what reaches the products file.
 * Each test opens a ProductFormWindow inside a fresh MDI frame that sits over a temporary data
 * folder. It then sets or types values into the form, answers each dialog the form raises through
 * a DialogScript, and fetches the saved product by its description. init sets up the startup
 * folder, dictionary, data path and form registration, and only then builds the frame. cleanup
 * reads the script's report first, then closes every window, tears everything down in reverse
 * order, and fails last if the report was not empty.
 */
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/entrypicture.h"
#include "framework/pictureentry.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "otherstation.h"
#include "runtime/daynumber.h"
#include "screenshots.h"
#include "smallscreens.h"
#include "today.h"
#include "typing.h"
#include "varmain/records/lookupwindows.h"
#include "varmain/records/productform.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A stand-in vendor pick list: hands back the vendor it is given.
class FakeVendorList : public ProcedureWindow
{
public:
    // Builds a vendor record in which only the given name is set; choose() later hands back
    // exactly this record, whatever the form asked with.
    explicit FakeVendorList(const QString &name)
        : ProcedureWindow(QStringLiteral("FakeVendors"))
    {
        resize(100, 50);
        m_record = Record(&vendorsDef());
        m_record.setText(VEN::VendorName, name);
    }
    // The test calls this in place of a user's pick. It sets the hand-back record and finishes
    // with ResponseCompleted, which is what lets the calling entry take the vendor's name.
    void choose()
    {
        setHandBack(m_record);
        finish(ResponseCompleted);
    }

private:
    // The vendor record built by the constructor and returned unchanged by choose().
    Record m_record;
};

// Gives a date in its stored form, the day number as decimal text. Expected values can then be
// compared directly with Record::text and PictureEntry::storedValue; for example, date(2, 29,
// 2004) is the text the form stores for 29 Feb 2004.
QString date(int month, int day, int year) { return QString::number(DayNumber::dateNumber(month, day, year)); }

} // namespace

// The product form as a user meets it: every kind of field saved and read
// back, the lookups on entry, the date keys, the pickers, closing with changes.
class TestProductForm : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around every test function and around every data row, so each
    // row gets its own folder, dictionary and frame.
    void init();
    void cleanup();

    void savesAndReadsBackEveryKind();
    void shippingLimit_data();
    void shippingLimit();
    void typedAsMeant_data();
    void typedAsMeant();
    void lookupOpensPickList_data();
    void lookupOpensPickList();
    void vendorPickList();
    void dateKeys_data();
    void dateKeys();
    void pickersAndCalendar();
    void saveRecordOnClose();
    void otherStationsWrite_data();
    void otherStationsWrite();
    void untouchedIsNoChange_data();
    void untouchedIsNoChange();
    void formIsWhole();
    void formFitsTheScreen_data();
    void formFitsTheScreen();

private:
    // Returns null when the created procedure is not a ProductFormWindow or when the host does not
    // start it; a delete request ends this way by design, as saveRecordOnClose checks.
    ProductFormWindow *open(int request, const Record &record);
    ProductFormWindow *openNew() { return open(RequestInsert, ProductsAccess->newRecord()); }
    // Fetches a product by its description key. It returns a blank record when the file will not
    // open or no row matches, so callers test for "not saved" by checking for an empty
    // Description.
    Record stored(const QString &description);
    // Seeds a lookup file with one record in which only the given field is set. The test fails at
    // once if the open or the insert returns non-zero.
    void add(FileAccess *file, int field, const QString &value);
    ProcedureWindow *active() { return m_frame->host.activeWindow(); }

    // cleanup resets these explicitly from frame to folder. The windows must be gone before the
    // dictionary is killed, and the dictionary must be gone before the folder holding its files is
    // removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    std::unique_ptr<MdiFrame> m_frame;
};

void TestProductForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    // The startup folder and the data path must both be set before DictionaryInit and
    // SetDataFileNames, so every file the form touches lives inside the temporary folder.
    setStartupFolder(m_dir->path());
    DictionaryInit();
    QDir(m_dir->path()).mkpath(QStringLiteral("data"));
    setDataPath(m_dir->filePath(QStringLiteral("data")) + QLatin1Char('/'));
    SetDataFileNames();
    registerProductForm();
    // Registered with an empty factory, so the MFG entry's lookup finds no usable procedure;
    // vendorPickList relies on this to get the "Procedure not defined" message.
    registerRecordProcedure(QStringLiteral("SelectVendorsMFG"), {});
    m_frame = std::make_unique<MdiFrame>();
    // The focus and lookup checks in the tests need the frame to be shown and active.
    QVERIFY(m_frame->showActive());
}

void TestProductForm::cleanup()
{
    // The report is taken before clearing and closing, so dialogs raised while closing do not
    // count as problems of the test itself.
    const QString problems = m_script->report();
    m_script->clear();
    // Any window still holding changes asks "Save Record" when closed; answering No discards those
    // changes so nothing is written during teardown.
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    m_frame->host.closeAll();
    m_frame.reset();
    DictionaryKill();
    m_script.reset();
    m_dir.reset();
    // Checked only after the full teardown, because a failing QVERIFY2 returns from the function
    // and would otherwise skip the resets.
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

ProductFormWindow *TestProductForm::open(int request, const Record &record)
{
    auto *w
        = qobject_cast<ProductFormWindow *>(createRecordProcedure(QStringLiteral("UpdateProducts"), request, record));
    if (!w || !m_frame->host.start(w))
        return nullptr;
    // Drains pending events before returning, so the form's initial focus move has already
    // happened when the caller starts typing or moving focus.
    [] { DRAIN_EVENTS(); }(); // the form puts the focus on its first field once shown
    return w;
}

Record TestProductForm::stored(const QString &description)
{
    Record key(&productsDef()), out(&productsDef());
    key.setText(PRO::Description, description);
    if (ProductsAccess->open() != 0)
        return out;
    // The lookup uses the description key, so two products with the same description cannot be
    // told apart here.
    if (ProductsAccess->tryFetch(PRO::KEYDESCRIPTION, key, out) != 0)
        out = Record(&productsDef()); // not found: blank, which the callers' checks refuse
    ProductsAccess->close();
    return out;
}

void TestProductForm::add(FileAccess *file, int field, const QString &value)
{
    QCOMPARE(file->open(), 0);
    Record r(file->def());
    r.setText(field, value);
    QCOMPARE(file->insert(r), 0);
    file->close();
}

void TestProductForm::savesAndReadsBackEveryKind()
{
    const Today today;
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Adding a Product Record"));
    QCOMPARE(w->sheet()->count(), 4);
    // Date1 starts as the current day. Date2 starts blank and TaxAmount starts as 0.00, following
    // the pictures noted beside them.
    QVERIFY(today.has(w->entryOf(PRO::Date1)->storedValue().toInt()));
    QVERIFY(w->entryOf(PRO::Date2)->text().isEmpty());                    // @d17B
    QCOMPARE(w->entryOf(PRO::TaxAmount)->text(), QStringLiteral("0.00")); // @n11.2

    w->entryOf(PRO::Description)->setText(QStringLiteral("Widget"));
    // The price is given with thousands separators and is stored without them: 99,999,999.99 comes
    // back as 99999999.99 in the check below.
    w->entryOf(PRO::Price)->setText(QStringLiteral("99,999,999.99"));
    w->entryOf(PRO::Cost)->setText(QStringLiteral("0.01"));
    w->entryOf(PRO::SizeFile)->setText(QStringLiteral("1234567"));
    w->entryOf(PRO::Shipping3)->setText(QStringLiteral("9999.99"));
    // 29 Feb 2004 is a leap day. It checks that the short date is parsed back into the exact
    // stored day number.
    w->entryOf(PRO::Date2)->setText(EntryPicture::shortDate(DayNumber::dateNumber(2, 29, 2004)));
    w->entryOf(PRO::DateFile)->setText(EntryPicture::shortDate(DayNumber::dateNumber(12, 31, 1999)));
    w->entryOf(PRO::PTBRefN2)->setText(QStringLiteral("R-2"));
    w->checkOf(PRO::CU1)->setChecked(true);
    w->checkOf(PRO::LFLoc)->setChecked(true);
    w->memoBox()->setPlainText(QString(2100, QLatin1Char('m')));
    QCOMPARE(w->memoBox()->toPlainText().size(), 2000); // typing stops at the memo's size
    w->memoBox()->setPlainText(QStringLiteral("line one\nline two"));
    // Answering No to "Record Added" closes the form, which is why the next step waits for the
    // host to have no windows.
    m_script->answerMessage(QStringLiteral("Record Added"), MessageAnswer::No);
    w->okButton()->click();
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    VERIFY_SCRIPT(*m_script);

    Record r = stored(QStringLiteral("Widget"));
    QCOMPARE(r.text(PRO::Price), QStringLiteral("99999999.99"));
    QCOMPARE(r.text(PRO::Cost), QStringLiteral("0.01"));
    QCOMPARE(r.text(PRO::SizeFile), QStringLiteral("1234567"));
    QCOMPARE(r.text(PRO::Shipping3), QStringLiteral("9999.99"));
    QVERIFY(today.has(r.text(PRO::Date1).toInt()));
    QCOMPARE(r.text(PRO::Date2), date(2, 29, 2004));
    QCOMPARE(r.text(PRO::DateFile), date(12, 31, 1999));
    QCOMPARE(r.text(PRO::PTBRefN2), QStringLiteral("R-2"));
    QCOMPARE(r.memo(), QStringLiteral("line one\nline two"));
    // Ticked boxes are stored as "Y" and every box left unticked is stored as "N".
    for (int f : {PRO::CU1, PRO::LFLoc})
        QCOMPARE(r.text(f), QStringLiteral("Y"));
    for (int f : {PRO::CU2, PRO::CU3, PRO::Tax, PRO::Own, PRO::DLFile})
        QCOMPARE(r.text(f), QStringLiteral("N"));

    // Read back on a change, with the image from the data-path folder;
    // Ctrl+' gives the last saved values.
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    // The image is saved into the data-path folder, and the record holds only its file name, so
    // the form must resolve that name against dataPath() to show a picture.
    QVERIFY(picture.save(dataPath() + QStringLiteral("Shoe.png")));
    r.setText(PRO::PictureFile, QStringLiteral("Shoe.png"));
    w = open(RequestChange, r);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Changing a Product Record"));
    QCOMPARE(w->entryOf(PRO::Price)->text(), QStringLiteral("99,999,999.99"));
    QCOMPARE(w->memoBox()->toPlainText(), QStringLiteral("line one\nline two"));
    QVERIFY(w->checkOf(PRO::CU1)->isChecked());
    QVERIFY(!w->image()->pixmap().isNull());
    QVERIFY(w->summary()->text().contains(QStringLiteral("Widget")));
    w->entryOf(PRO::PTBRefN2)->clear();
    // The entry's tab is made current and focus is waited for, because QTest::keyClick sends
    // Ctrl+' to the focused entry.
    w->sheet()->setCurrentIndex(1);
    w->entryOf(PRO::PTBRefN2)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->entryOf(PRO::PTBRefN2));
    QTest::keyClick(w->entryOf(PRO::PTBRefN2), Qt::Key_Apostrophe, Qt::ControlModifier);
    QCOMPARE(w->entryOf(PRO::PTBRefN2)->text(), QStringLiteral("R-2"));
}

void TestProductForm::shippingLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // The "price beyond" row leaves typed empty on purpose: that row sets an over-limit price
    // instead of a shipping value.
    QTest::newRow("largest") << "9,999.99" << true;
    QTest::newRow("beyond") << "10000.00" << false;
    QTest::newRow("price beyond") << "" << false;
}

void TestProductForm::shippingLimit()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    w->entryOf(PRO::Description)->setText(QStringLiteral("Freight"));
    // An empty typed value selects the price case: a value of 100000000.00 must be refused just
    // like shipping above 9,999.99.
    if (typed.isEmpty())
        w->entryOf(PRO::Price)->setText(QStringLiteral("100000000.00"));
    else
        w->entryOf(PRO::Shipping1)->setText(typed);
    // Yes to "Record Added" keeps the form open on a fresh record, at the
    // first field of the first tab whichever tab OK was pressed on.
    m_script->answerMessage(accepted ? QStringLiteral("Record Added") : QStringLiteral("Invalid Entry"),
                            accepted ? MessageAnswer::Yes : MessageAnswer::Ok);
    // OK is pressed while the last tab is current, to show that an accepted save goes back to the
    // first tab.
    w->sheet()->setCurrentIndex(w->sheet()->count() - 1);
    // Taken before OK, so the fresh record's Date1 can be checked against it.
    const Today today;
    w->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    // The form stays open in both cases: a refusal answered with Ok, or an accepted save answered
    // Yes, which opens a fresh record.
    QVERIFY(w->isOpened());
    if (accepted) {
        QCOMPARE(w->sheet()->currentIndex(), 0);
        QTRY_COMPARE(w->focusWidget(), static_cast<QWidget *>(w->entryOf(PRO::Description)));
        QVERIFY(w->entryOf(PRO::Description)->text().isEmpty());
        QVERIFY(today.has(w->entryOf(PRO::Date1)->storedValue().toInt()));
    }
    // Nothing is stored when the value is refused; when it is accepted, 9,999.99 is stored without
    // its separator.
    QCOMPARE(stored(QStringLiteral("Freight")).text(PRO::Description).isEmpty(), !accepted);
    if (accepted)
        QCOMPARE(stored(QStringLiteral("Freight")).text(PRO::Shipping1), QStringLiteral("9999.99"));
}

void TestProductForm::typedAsMeant_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");  // typed key by key into the field's entry
    QTest::addColumn<QString>("stored"); // empty: refused with the message
    QTest::addColumn<QString>("message");
    const QString notANumber = QStringLiteral("\"%1\" is not a number.");
    // A comma that is not a thousands separator makes the text "not a number". This covers one or
    // two digits after the comma, or a comma after a point. By contrast, "1,234.56" is read as
    // thousands and stored as 1234.56.
    QTest::newRow("price with a decimal comma") << int(PRO::Price) << "12,50"
                                                << "" << notANumber.arg("12,50");
    QTest::newRow("price with a point before a comma") << int(PRO::Price) << "1.234,56"
                                                       << "" << notANumber.arg("1.234,56");
    QTest::newRow("price with a comma after one digit") << int(PRO::Price) << "1,2"
                                                        << "" << notANumber.arg("1,2");
    QTest::newRow("price with thousands") << int(PRO::Price) << "1,234.56"
                                          << "1234.56"
                                          << "";
    QTest::newRow("shipping with a decimal comma") << int(PRO::Shipping2) << "9,99"
                                                   << "" << notANumber.arg("9,99");
    QTest::newRow("date with February in full") << int(PRO::Date1) << "1 February 2026" << date(2, 1, 2026) << "";
    QTest::newRow("date with December in full") << int(PRO::Date1) << "1 December 2026" << date(12, 1, 2026) << "";
    QTest::newRow("date with September in full") << int(PRO::Date2) << "15 September 2026" << date(9, 15, 2026) << "";
    // Each description row types an emoji, which is two UTF-16 units, at the edge of the field's
    // width. The emoji must be either kept whole or dropped whole, never split.
    const QString letters(34, u'E');
    QTest::newRow("description with an emoji past its width")
        << int(PRO::Description) << letters + QStringLiteral("\U0001F600") << letters << "";
    QTest::newRow("description with an emoji that fits")
        << int(PRO::Description) << letters.left(33) + QStringLiteral("\U0001F600")
        << letters.left(33) + QStringLiteral("\U0001F600") << "";
    // The memo holds 2000 UTF-16 units, as shown when it was filled earlier. 1999 'm's plus a
    // two-unit emoji would make 2001, so the emoji is dropped whole and the 1999 'm's are stored.
    QTest::newRow("memo with an emoji past its size")
        << int(UpdateForm::MemoField) << QString(1999, u'm') + QStringLiteral("\U0001F600") << QString(1999, u'm')
        << "";
}

// Typed as a user types, into the form's own entries: stored as meant, or
// refused with a message that keeps the form open; never 100 times off,
// another year, or half a character.
void TestProductForm::typedAsMeant()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    // The short date of the C locale shows the month's name ("1 Feb 2026").
    const QLocale locale;
    // Changes the default locale for this test only. The scope guard puts the previous default
    // back even when a check returns early.
    QLocale::setDefault(QLocale::c());
    auto restore = qScopeGuard([&] { QLocale::setDefault(locale); });
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    // For a description row, the expected stored text doubles as the key used to find the record;
    // every other row saves under "Typed".
    const QString description = field == PRO::Description ? stored : QStringLiteral("Typed");
    QWidget *control = field == UpdateForm::MemoField ? static_cast<QWidget *>(w->memoBox()) : w->entryOf(field);
    if (field != PRO::Description)
        w->entryOf(PRO::Description)->setText(description);
    // Makes the control's own tab current, so the control can take focus and receive the typed
    // keys.
    for (int tab = 0; tab < w->sheet()->count(); ++tab)
        if (w->sheet()->widget(tab)->isAncestorOf(control))
            w->sheet()->setCurrentIndex(tab);
    control->setFocus();
    // Clears any default value, such as today's date in Date1, so the typed text is not mixed into
    // it.
    if (auto *entry = qobject_cast<PictureEntry *>(control))
        entry->clear();
    typeText(control, typed);
    m_script->answerMessage(stored.isEmpty() ? QStringLiteral("Invalid Entry") : QStringLiteral("Record Added"),
                            stored.isEmpty() ? MessageAnswer::Ok : MessageAnswer::No);
    w->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    if (stored.isEmpty()) {
        QVERIFY(w->isOpened());
        // The last dialog asked must contain the row's message; the full text is printed on
        // failure.
        QVERIFY2(m_script->asked().last().text.contains(message), qPrintable(m_script->asked().last().text));
        // After a refusal, focus goes back to the control that holds the bad value.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QVERIFY(this->stored(description).text(PRO::Description).isEmpty());
        return;
    }
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    const Record r = this->stored(description);
    QCOMPARE(r.text(PRO::Description), description);
    QCOMPARE(field == UpdateForm::MemoField ? r.memo() : r.text(field), stored);
}

void TestProductForm::lookupOpensPickList_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("listField");
    QTest::newRow("currency 1") << int(PRO::Iso3code1) << int(CUR::ISO3CODE);
    QTest::newRow("currency 3") << int(PRO::Iso3code3) << int(CUR::ISO3CODE);
    QTest::newRow("category") << int(PRO::PCategory) << int(LOO::PCATEGORY);
    QTest::newRow("file description") << int(PRO::DescFile) << int(LOO::DESCFILE);
}

void TestProductForm::lookupOpensPickList()
{
    QFETCH(int, field);
    QFETCH(int, listField);
    // The two currency rows look up in the currency file; the category and file-description rows
    // look up in the lookup file.
    const bool currency = field != PRO::PCategory && field != PRO::DescFile;
    add(currency ? CurrencyAccess : LookupAccess, listField, QStringLiteral("EUR"));
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    PictureEntry *entry = w->entryOf(field);

    // A value found stays, with no list.
    entry->setText(QStringLiteral("eur"));
    entry->setFocus(Qt::TabFocusReason);
    DRAIN_EVENTS();
    QCOMPARE(active(), w);

    // Not found: the list opens; cancelled, the entry keeps its text.
    w->entryOf(PRO::Description)->setFocus(Qt::TabFocusReason);
    entry->setText(QStringLiteral("XYZ"));
    entry->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(active() != w);
    BrowseWindow *list = qobject_cast<BrowseWindow *>(active());
    QVERIFY(list);
    QVERIFY(list->requestClose());
    QTRY_COMPARE(active(), w);
    DRAIN_EVENTS();
    // Closing the list returns focus to the entry, and that returned focus must not start a second
    // lookup of "XYZ".
    QCOMPARE(active(), w); // the focus coming back does not look up again
    QCOMPARE(entry->text(), QStringLiteral("XYZ"));

    // Again, and the choice replaces it.
    w->entryOf(PRO::Description)->setFocus(Qt::TabFocusReason);
    entry->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(active() != w);
    // The two browse window types offer the same select button; the cast must match the file that
    // the row's field looks up in.
    QPushButton *select = currency ? qobject_cast<CurrencyBrowseWindow *>(active())->selectButton()
                                   : qobject_cast<LookupBrowseWindow *>(active())->selectButton();
    // Waits for the button to become enabled, since it can only select once the list holds a row.
    QTRY_VERIFY(select->isEnabled());
    select->click();
    QTRY_COMPARE(entry->text(), QStringLiteral("EUR"));
    QCOMPARE(active(), w);
}

void TestProductForm::vendorPickList()
{
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    // Not registered: the stock message names it, and the entry stays.
    m_script->answerMessage(QStringLiteral("Procedure not defined"), MessageAnswer::Ok);
    w->entryOf(PRO::MFG)->setFocus(Qt::TabFocusReason);
    // Waits until the queued "Procedure not defined" answer has been used up by the MFG lookup.
    QTRY_VERIFY(m_script->pending() == 0);
    QVERIFY(m_script->asked().last().message.text.contains(QStringLiteral("SelectVendorsMFG")));
    VERIFY_SCRIPT(*m_script);

    // Registered: a vendor is looked up by the first 35 characters; an
    // unknown one opens the list, whose choice fills the entry.
    const QString name35 = QStringLiteral("A").repeated(35);
    add(VendorsAccess, VEN::VendorName, name35);
    QPointer<FakeVendorList> fake;
    Record asked;
    // The factory records the record the form asked with and returns a FakeVendorList. The
    // QPointer lets the checks below tell whether any list was created at all.
    registerRecordProcedure(QStringLiteral("SelectVendorsPTB"), [&](int request, const Record &r) {
        asked = r;
        fake = new FakeVendorList(QStringLiteral("Corner Shop"));
        fake->setRequest(request);
        return fake.data();
    });
    PictureEntry *store = w->entryOf(PRO::Store2);
    // A 40-character text whose first 35 characters match the seeded vendor counts as found, so no
    // list is created.
    store->setText(name35 + QStringLiteral("BBBBB"));
    store->setFocus(Qt::TabFocusReason);
    DRAIN_EVENTS();
    QVERIFY(!fake);
    w->entryOf(PRO::Description)->setFocus(Qt::TabFocusReason);
    store->setText(QStringLiteral("Nowhere"));
    store->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fake);
    QCOMPARE(asked.text(VEN::VendorName), QStringLiteral("Nowhere"));
    fake->choose();
    QTRY_COMPARE(store->text(), QStringLiteral("Corner Shop"));
    // Unregistered at the end because the factory captures this function's locals by reference,
    // and those would dangle if a later test called it.
    registerRecordProcedure(QStringLiteral("SelectVendorsPTB"), {});
}

void TestProductForm::dateKeys_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    // Each row starts from a stored day number, presses one key with its modifiers, and expects a
    // stored day, "today" or "tomorrow".
    const int none = 0, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // "today" and "tomorrow" are worked out when the key is pressed, so a run
    // across midnight still compares the same day.
    QTest::newRow("+ on empty") << "0" << int(Qt::Key_Plus) << none << "tomorrow";
    // Keypad minus steps back one day: 1 Mar 2004 becomes 29 Feb, since 2004 is a leap year. Up
    // steps back a week, and PgUp or PgDn move a month across the year boundary.
    QTest::newRow("keypad -") << date(3, 1, 2004) << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << date(2, 29, 2004);
    QTest::newRow("Up") << date(3, 8, 2004) << int(Qt::Key_Up) << none << date(3, 1, 2004);
    QTest::newRow("PgUp in January") << date(1, 15, 2004) << int(Qt::Key_PageUp) << none << date(12, 15, 2003);
    QTest::newRow("PgDn in December") << date(12, 15, 2004) << int(Qt::Key_PageDown) << none << date(1, 15, 2005);
    // Shift moves to the first or last day of the month, here 1 Feb or 29 Feb 2004. Ctrl+PgUp
    // steps back a year, and Shift+Home or Shift+End go to 1 Jan or 31 Dec.
    QTest::newRow("Shift+PgDn") << date(2, 10, 2004) << int(Qt::Key_PageDown) << shift << date(2, 29, 2004);
    QTest::newRow("Shift+PgUp") << date(2, 10, 2004) << int(Qt::Key_PageUp) << shift << date(2, 1, 2004);
    QTest::newRow("Ctrl+PgUp") << date(2, 10, 2004) << int(Qt::Key_PageUp) << ctrl << date(2, 10, 2003);
    QTest::newRow("Shift+Home") << date(7, 4, 2004) << int(Qt::Key_Home) << shift << date(1, 1, 2004);
    QTest::newRow("Shift+End") << date(7, 4, 2004) << int(Qt::Key_End) << shift << date(12, 31, 2004);
    QTest::newRow("Home") << date(7, 4, 2004) << int(Qt::Key_Home) << none << "today";
}

void TestProductForm::dateKeys()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    // The same key must give the same result in both date entries.
    for (int field : {PRO::Date3, PRO::DateFile}) {
        PictureEntry *e = w->entryOf(field);
        e->setStoredValue(start);
        e->setFocus();
        // Read right before the key is pressed, matching the note in the data rows about runs that
        // cross midnight.
        const int today = DayNumber::today();
        QTest::keyClick(e, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const QString want = expected == u"today"      ? QString::number(today)
                             : expected == u"tomorrow" ? QString::number(today + 1)
                                                       : expected;
        QCOMPARE(e->storedValue(), want);
    }
}

void TestProductForm::pickersAndCalendar()
{
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    const QString before = QDir::currentPath();
    // The three answers are used in order by the three clicks below, and the empty one acts as a
    // cancel. The first is used by the picture picker, the second and third by the LLink picker.
    m_script->answerFile(QStringLiteral("/home/pics/Shoe.gif"));
    m_script->answerFile(QStringLiteral("/home/pages/local.html"));
    m_script->answerFile(QString());
    w->pickerButton(PRO::PictureFile)->click();
    w->pickerButton(PRO::LLink)->click();
    w->pickerButton(PRO::LLink)->click(); // cancelled: kept
    VERIFY_SCRIPT(*m_script);
    // The picture picker keeps only the file name, since images are resolved against the data
    // path. The link picker keeps the full path.
    QCOMPARE(w->entryOf(PRO::PictureFile)->text(), QStringLiteral("Shoe.gif"));
    QCOMPARE(w->entryOf(PRO::LLink)->text(), QStringLiteral("/home/pages/local.html"));
    QCOMPARE(m_script->asked().first().file.title, QStringLiteral("Select Product Image File"));
    QCOMPARE(m_script->asked().first().file.start, dataPath());
    QVERIFY(m_script->asked().first().file.filters.contains(QStringLiteral("*.GIF *.gif")));
    // The file dialog must not leave the process's current directory changed.
    QCOMPARE(QDir::currentPath(), before);
    // The "..." pickers are named by their purpose, each differently.
    QStringList names;
    for (int f : {PRO::LLink, PRO::ILink, PRO::PDFLink, PRO::FLink, PRO::FLocalLink, PRO::OLink}) {
        const QString name = QAccessible::queryAccessibleInterface(w->pickerButton(f))->text(QAccessible::Name);
        QVERIFY2(name.startsWith(u"Lookup "), qPrintable(name));
        QVERIFY(!w->pickerButton(f)->toolTip().isEmpty());
        names << name;
    }
    // removeDuplicates returns how many names it removed, so 0 means all six picker names are
    // different.
    QCOMPARE(names.removeDuplicates(), 0);

    // Two calendar answers follow the three file answers. The empty one cancels, leaving SRPDate
    // at its stored "0".
    m_script->answerCalendar(date(5, 6, 2007));
    m_script->answerCalendar(QString());
    w->calendarButton(PRO::Date2)->click();
    w->calendarButton(PRO::SRPDate)->click();
    VERIFY_SCRIPT(*m_script);
    // Index 3 is the first calendar request, since indices 0 to 2 were the three file requests.
    QCOMPARE(m_script->asked().at(3).calendar.firstDay, 0);
    QCOMPARE(w->entryOf(PRO::Date2)->storedValue(), date(5, 6, 2007));
    QCOMPARE(w->entryOf(PRO::SRPDate)->storedValue(), QStringLiteral("0"));
}

void TestProductForm::saveRecordOnClose()
{
    ProductFormWindow *w = openNew();
    QVERIFY(w);
    w->entryOf(PRO::Description)->setText(QStringLiteral("Closing"));
    // Cancel on "Save Record" refuses the close. The Yes that follows saves the record and lets
    // the form close.
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::Cancel);
    QVERIFY(!w->requestClose());
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::Yes);
    QVERIFY(w->requestClose());
    VERIFY_SCRIPT(*m_script);
    Record saved = stored(QStringLiteral("Closing"));
    QCOMPARE(saved.text(PRO::Description), QStringLiteral("Closing"));
    // After closing, every file the form may have opened must be back to a use count of zero.
    for (FileAccess *file : {CurrencyAccess, LookupAccess, PathsAccess, VendorsAccess, ProductsAccess})
        QCOMPARE(file->useCount(), 0);

    // A delete request shows no window: the record goes after "Confirm Delete".
    m_script->answerMessage(QStringLiteral("Confirm Delete"), MessageAnswer::Yes);
    QVERIFY(!open(RequestDelete, saved));
    VERIFY_SCRIPT(*m_script);
    QVERIFY(stored(QStringLiteral("Closing")).text(PRO::Description).isEmpty());
    for (FileAccess *file : {CurrencyAccess, LookupAccess, PathsAccess, VendorsAccess, ProductsAccess})
        QCOMPARE(file->useCount(), 0);
}

void TestProductForm::otherStationsWrite_data()
{
    QTest::addColumn<bool>("deleted"); // else the other station changes the price
    QTest::newRow("price changed there") << false;
    QTest::newRow("deleted there") << true;
}

// Two stations change one product: the other station's write lands while
// this form is open. OK then shows the other station's price and says so,
// Ctrl+' brings back what was typed, and the next OK saves both. A product
// deleted there is said to be gone: No keeps the form as typed, and OK asks
// again rather than adding it anew; Yes closes the form.
void TestProductForm::otherStationsWrite()
{
    QFETCH(bool, deleted);
    // Inserted directly and read back through stored(), so r carries the row id that the other
    // station's write uses.
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, QStringLiteral("Widget"));
    r.setText(PRO::Price, QStringLiteral("10.00"));
    QCOMPARE(ProductsAccess->insert(r), 0);
    ProductsAccess->close();
    r = stored(QStringLiteral("Widget"));
    ProductFormWindow *w = open(RequestChange, r);
    QVERIFY(w);
    // The callback runs as a separate station against the same table. It either removes the row or
    // sets its price to 11.00, and any read failure is returned unchanged.
    const StoreError e = asOtherStation(ProductsAccess->name(), &productsDef(), ProductsAccess->table().tableName(),
                                        [&](StoreTable &t) -> StoreError {
                                            Record theirs;
                                            const StoreError read = t.fetchRow(r.rowId(), theirs);
                                            if (!read.ok() || deleted)
                                                return read.ok() ? t.remove(theirs) : read;
                                            theirs.setText(PRO::Price, QStringLiteral("11.00"));
                                            return t.update(theirs);
                                        });
    QVERIFY2(e.ok(), qPrintable(e.message()));
    PictureEntry *extended = w->entryOf(PRO::ExtendDesc);
    // The local edit that the other station's change collides with.
    extended->setText(QStringLiteral("x"));

    if (deleted) {
        // No keeps the form open and leaves the local values alone. The next OK reports the
        // deletion again instead of inserting the record anew.
        m_script->answerMessage(QStringLiteral("Update Operation Error"), MessageAnswer::No);
        w->okButton()->click();
        VERIFY_SCRIPT(*m_script);
        QVERIFY(
            m_script->asked().last().text.startsWith(QStringLiteral("This record was deleted by another station.")));
        QVERIFY(!w->isClosed());
        QCOMPARE(extended->text(), QStringLiteral("x"));
        QCOMPARE(w->entryOf(PRO::Price)->text(), QStringLiteral("10.00"));
        m_script->answerMessage(QStringLiteral("Update Operation Error"), MessageAnswer::Yes);
        w->okButton()->click();
        QTRY_VERIFY(m_frame->host.windows().isEmpty());
        VERIFY_SCRIPT(*m_script);
        QVERIFY(stored(QStringLiteral("Widget")).text(PRO::Description).isEmpty()); // not added anew
        return;
    }
    // On a conflict, OK reloads the record from the file: the price becomes 11.00 and the unsaved
    // "x" is dropped from the entry.
    m_script->answerMessage(QStringLiteral("Record Was Not Updated"), MessageAnswer::Ok);
    w->okButton()->click();
    VERIFY_SCRIPT(*m_script);
    QVERIFY(!w->isClosed());
    QCOMPARE(w->entryOf(PRO::Price)->text(), QStringLiteral("11.00"));
    QCOMPARE(extended->text(), QString());
    extended->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), extended);
    // Ctrl+' brings back the value typed before the reload, so the second OK saves the other
    // station's price together with the local "x".
    QTest::keyClick(extended, Qt::Key_Apostrophe, Qt::ControlModifier);
    QCOMPARE(extended->text(), QStringLiteral("x"));
    w->okButton()->click();
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    VERIFY_SCRIPT(*m_script);
    const Record saved = stored(QStringLiteral("Widget"));
    QCOMPARE(saved.text(PRO::Price), QStringLiteral("11.00"));
    QCOMPARE(saved.text(PRO::ExtendDesc), QStringLiteral("x"));
}

void TestProductForm::untouchedIsNoChange_data()
{
    QTest::addColumn<QString>("memo");  // as stored, e.g. by the import from a Windows file
    QTest::addColumn<int>("day");       // of Date 1, as stored
    QTest::addColumn<QString>("typed"); // at the memo's end before OK; empty: the memo untouched
    QTest::addColumn<QString>("saved"); // the memo after OK
    const QString crlf = QStringLiteral("Line one\r\nLine two\r\n\r\nLine four");
    // A fixed day named today, not the actual current day, so each row stores the same value.
    const int today = DayNumber::dateNumber(3, 7, 2024);
    QTest::newRow("memo with CR LF line ends") << crlf << today << QString() << crlf;
    QTest::newRow("memo with CR line ends")
        << QStringLiteral("One\rTwo") << today << QString() << QStringLiteral("One\rTwo");
    // Once the memo has been edited, it is saved with LF line ends, the way the text box holds it.
    QTest::newRow("memo with CR LF line ends, edited")
        << crlf << today << QStringLiteral(" more") << QStringLiteral("Line one\nLine two\n\nLine four more");
    QTest::newRow("date before the first, shown blank") << QString() << 1 << QString() << QString();
    QTest::newRow("date after the last, shown blank") << QString() << DayNumber::Last + 1 << QString() << QString();
    QTest::newRow("no date") << QString() << 0 << QString() << QString();
}

// A product opened with Change and closed with Cancel, nothing touched, asks
// nothing, also when a field holds what its control cannot show exactly: a
// memo's CR or CR LF line ends (the box shows LF), a date outside the dates
// the entry writes (shown blank). OK after a change elsewhere saves such
// fields as they were; a memo the user edits is saved as the box holds it.
void TestProductForm::untouchedIsNoChange()
{
    QFETCH(QString, memo);
    QFETCH(int, day);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QCOMPARE(ProductsAccess->open(), 0);
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, QStringLiteral("Imported"));
    // setMemo and setNumber report failure, and the test checks that the odd memo and day value
    // were accepted into the record.
    QVERIFY(r.setMemo(memo));
    QVERIFY(r.setNumber(PRO::Date1, day));
    QCOMPARE(ProductsAccess->insert(r), 0);
    ProductsAccess->close();
    // Read back so r carries the row id and exactly what was stored, and the later sameValues
    // check compares like with like.
    r = stored(QStringLiteral("Imported"));
    QCOMPARE(r.memo(), memo);
    QCOMPARE(r.number(PRO::Date1), qint64(day));

    ProductFormWindow *w = open(RequestChange, r);
    QVERIFY(w);
    // Loading a memo or a date the controls cannot show exactly must not count as a change.
    QVERIFY(!w->hasChanges());
    // Focus is moved into the memo before Cancel, so neither entering nor leaving the box may mark
    // the record as changed.
    w->sheet()->setCurrentIndex(w->sheet()->count() - 1);
    w->memoBox()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->memoBox()));
    w->cancelButton()->click(); // no "Save Record"
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    VERIFY_SCRIPT(*m_script);
    QVERIFY(m_script->asked().isEmpty());
    // The record in the file must be exactly what was stored before the form opened.
    QVERIFY(stored(QStringLiteral("Imported")).sameValues(r));

    w = open(RequestChange, r);
    QVERIFY(w);
    // A change in another field makes OK save, and the memo and Date1 must go through that save
    // unchanged.
    w->entryOf(PRO::PTBRefN2)->setText(QStringLiteral("R-2"));
    if (!typed.isEmpty()) {
        w->sheet()->setCurrentIndex(w->sheet()->count() - 1);
        w->memoBox()->setFocus();
        // Ctrl+End moves to the end of the memo, so the typed text is appended after "Line four".
        QTest::keyClick(w->memoBox(), Qt::Key_End, Qt::ControlModifier);
        typeText(w->memoBox(), typed);
    }
    w->okButton()->click();
    QTRY_VERIFY(m_frame->host.windows().isEmpty());
    VERIFY_SCRIPT(*m_script);
    const Record after = stored(QStringLiteral("Imported"));
    QCOMPARE(after.text(PRO::PTBRefN2), QStringLiteral("R-2"));
    QCOMPARE(after.memo(), saved);
    // An out-of-range or zero day is kept as stored, even though the entry showed it blank.
    QCOMPARE(after.number(PRO::Date1), qint64(day));
}

// The product form is whole on every tab (as it opens, and at its least size
// where it has one). With VARN_SCREENSHOTS naming a folder, pictures of it in
// the frame for a person to look at.
void TestProductForm::formIsWhole()
{
    Record r = ProductsAccess->newRecord();
    r.setText(PRO::Description, QStringLiteral("Cordless Drill"));
    r.setText(PRO::MFG, QStringLiteral("Acme Tools"));
    r.setText(PRO::PCategory, QStringLiteral("Hardware"));
    r.setText(PRO::Price, QStringLiteral("129.95"));
    r.setText(PRO::Iso3code1, QStringLiteral("USD"));
    // A record filled in advance, so every tab shows realistic content when it is checked.
    ProductFormWindow *w = open(RequestInsert, r);
    QVERIFY(w);
    for (int i = 0; i < w->sheet()->count(); ++i) {
        w->sheet()->setCurrentIndex(i);
        // Checked once per tab, since each tab lays out different fields.
        VERIFY_WHOLE(w);
        QVERIFY(saveScreenshot(&m_frame->main, QStringLiteral("productform%1.png").arg(i)));
    }
}

// addScreenRows supplies the screen and scrolls columns used below.
void TestProductForm::formFitsTheScreen_data() { addScreenRows(); }

// On a small screen, and on one scaled up, the form opens within the
// workspace and scrolls its tabs, OK, Cancel and Help in view below them; on
// a large one it opens as it is.
void TestProductForm::formFitsTheScreen()
{
    QFETCH(QRect, screen);
    QFETCH(bool, scrolls);
    // Sizes the frame's workspace to the row's screen before the form is opened.
    fillScreen(*m_frame, screen);
    ProductFormWindow *w = open(RequestInsert, ProductsAccess->newRecord());
    QVERIFY(w);
    DRAIN_EVENTS();
    // Returns an empty string when the sub-window and the OK, Cancel and Help buttons all lie
    // within the workspace.
    const QString problem = outOfWorkspace(w->subWindow(), {"OK", "Cancel", "Help"});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // A scroll area must exist exactly when the row expects the form to scroll.
    QCOMPARE(bool(w->findChild<QScrollArea *>()), scrolls);
    QVERIFY(saveScreenshot(&m_frame->main,
                           QStringLiteral("productform-%1x%2.png").arg(screen.width()).arg(screen.height())));
}

QTEST_MAIN(TestProductForm)
#include "tst_productform.moc"
