#include "contactforms.h"

#include "appkit/procedures.h"
#include "datestepkeys.h"
#include "dictionary/dictionary.h"
#include "framework/drawnicons.h"
#include "framework/kitcalls.h"
#include "framework/pictureentry.h"
#include "framework/shell.h"
#include "framework/windowcontrols.h"
#include "lookupbrowses.h"
#include "lookupwindows.h"
#include "runtime/daynumber.h"
#include "runtime/messageservice.h"
#include "varmain/core/globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The two files share the layout of their first fields (name or company up
// to the internet link); the international fields follow the vendor's two
// marks, so they sit two places later in Vendors.
static_assert(int(VEN::VendorName) == int(CUS::Company) && int(VEN::ILink) == int(CUS::ILink)
              && int(VEN::VendDate) == int(CUS::CustDate) && int(VEN::Category) == int(CUS::Category));
static_assert(int(VEN::Country) - int(VEN::PostalCode) == int(CUS::Country) - int(CUS::PostalCode));

struct VendorFormKind
{
    QString procedure;
    int mark; // the check box a new record starts ticked (-1: none)
    bool calendarAfterPrimaryId;
};

namespace {

// A row of the "ST" list: "AB - Alberta".
QString stateText(const Glo::State &s) { return s.code + QStringLiteral(" - ") + s.desc; }

const VendorFormKind vendorKinds[] = {
    {QStringLiteral("UpdateVendors"), -1, false},
    {QStringLiteral("UpdateVendorsSelectMFG"), VEN::MFG, true},
    {QStringLiteral("UpdateVendorsSelectPTB"), VEN::PTB, false},
};

const QString phoneTypes = QStringLiteral("Home|Work|Cellular|Pager|Fax|Other");
const QString htmlFilters = QStringLiteral("HTML Files (*.HTML *.html);;HTM Files (*.HTM *.htm)");

QLabel *prompt(const QString &text) { return new QLabel(text); }

// Room for `chars` average characters in `w`.
template<class W>
W *wide(W *w, int chars)
{
    w->setMinimumWidth(w->fontMetrics().averageCharWidth() * chars + 12);
    return w;
}

} // namespace

ContactFormWindow::ContactFormWindow(const QString &procedure, FileAccess *access, FileRelations *relations,
                                     int request, const Record &record, const Look &look)
    : UpdateForm(procedure, access, relations, request, record)
{
    initRecordsHelp();
    setWindowTitle(look.title);
    setRecordName(look.recordName);
    setHelpKeyword(look.helpKeyword);
    setAskRecordAdded(true);
    setWindowIcon(drawnIcon(look.icon));
    if (Glo::states.isEmpty())
        fillStates();

    m_sheet = new QTabWidget;
    // The tabs are reached by their mnemonics; Tab runs through the fields.
    m_sheet->setFocusPolicy(Qt::NoFocus);
    m_sheet->tabBar()->setFocusPolicy(Qt::NoFocus);
    auto *general = new QWidget;
    m_grid = new QGridLayout(general);
    buildNameRows(look);
    buildDateRow(look);
    buildAddressRows(look);
    buildPhoneRows(look);
    buildLinkRows(look);
    m_grid->setRowStretch(12, 1);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(5, 1);
    m_sheet->addTab(general, QStringLiteral("&General"));
    buildInternationalTab(look.international);
    buildButtons(look);
}

PictureEntry *ContactFormWindow::addEntry(int field, const QString &picture, QLabel *label, const QString &tip,
                                          int chars)
{
    PictureEntry *e = wide(bindEntry(new PictureEntry(picture), field, label), chars);
    e->setToolTip(tip);
    addHistoryField(e, field);
    m_order << e;
    return e;
}

QComboBox *ContactFormWindow::addList(int field, const QStringList &items, const QString &tip)
{
    auto *box = bindCombo(new QComboBox, field);
    box->setToolTip(tip);
    addHistoryField(box, field);
    m_order << box;
    for (const QString &item : items)
        box->addItem(item, item);
    return box;
}

QPlainTextEdit *ContactFormWindow::addTextBox(int field, QLabel *label, const QString &tip, int lines)
{
    auto *box = bindText(new QPlainTextEdit, field, label);
    box->setToolTip(tip);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 12);
    addHistoryField(box, field);
    m_order << box;
    return box;
}

QCheckBox *ContactFormWindow::addCheck(int field, const QString &caption, const QString &tip)
{
    auto *box = bindCheck(new QCheckBox(caption), field);
    box->setToolTip(tip);
    addHistoryField(box, field);
    m_order << box;
    return box;
}

QPushButton *ContactFormWindow::addButton(const QString &caption, const QString &tip)
{
    QPushButton *b = makeButton(caption, tip, this);
    b->setAutoDefault(false);
    m_order << b;
    return b;
}

void ContactFormWindow::place(int row, int col, QLabel *label, QWidget *control, int span)
{
    m_grid->addWidget(label, row, col);
    m_grid->addWidget(control, row, col + 1, 1, span);
}

void ContactFormWindow::buildNameRows(const Look &look)
{
    QLabel *l = prompt(look.nameCaption);
    place(0, 0, l, addEntry(VEN::VendorName, look.namePicture, l, QStringLiteral("Company Name"), 30), 3);
    l = prompt(QStringLiteral("Ca&tegory"));
    m_category = addEntry(VEN::Category, QStringLiteral("@s40"), l, QStringLiteral("Category"), 24);
    m_category->installEventFilter(this);
    place(0, 4, l, m_category, 2);
    l = prompt(QStringLiteral("&First Name"));
    place(1, 0, l, addEntry(VEN::FirstName, QStringLiteral("@s20"), l, look.firstNameTip, 16));
    l = prompt(QStringLiteral("MI"));
    PictureEntry *mi = addEntry(VEN::MI, QStringLiteral("@s1"), l, QStringLiteral("Middle Initial"), 2);
    mi->setMaximumWidth(mi->minimumWidth() + 8);
    place(1, 2, l, mi);
    l = prompt(look.lastNameCaption);
    place(1, 4, l, addEntry(VEN::LastName, QStringLiteral("@s25"), l, QStringLiteral("Last Name"), 20), 2);
}

// The date, with the calendar button before it on the vendor forms, and the
// primary ID.
void ContactFormWindow::buildDateRow(const Look &look)
{
    QLabel *l = prompt(QStringLiteral("Date"));
    auto *dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    int calendarAt = -1;
    if (look.vendor) {
        m_calendar = addButton(QString(), QStringLiteral("Popup Calendar"));
        m_calendar->setIcon(drawnIcon(u"CAL4.ICO"));
        m_calendar->setAccessibleName(QStringLiteral("Calendar"));
        m_calendar->setFixedWidth(m_calendar->sizeHint().height() + 4);
        calendarAt = int(m_order.size()) - 1;
        dateRow->addWidget(m_calendar);
    }
    m_date = addEntry(VEN::VendDate, QStringLiteral("@d17"), l, look.dateTip, 11);
    dateRow->addWidget(m_date);
    m_grid->addWidget(l, 2, 0);
    m_grid->addLayout(dateRow, 2, 1);
    l = prompt(QStringLiteral("P&rimary ID"));
    place(2, 2, l, addEntry(VEN::PrimaryID, QStringLiteral("@s40"), l, look.primaryIdTip, 30), 4);
    if (look.calendarAfterPrimaryId)
        m_order.move(calendarAt, m_order.size() - 1);
}

void ContactFormWindow::buildAddressRows(const Look &look)
{
    QLabel *l = prompt(QStringLiteral("A&ddress1"));
    place(3, 0, l, addEntry(VEN::Address1, QStringLiteral("@s35"), l, look.address1Tip, 30), 3);
    l = prompt(QStringLiteral("Address2"));
    place(4, 0, l, addEntry(VEN::Address2, QStringLiteral("@s35"), l, look.address2Tip, 30), 3);
    l = prompt(QStringLiteral("Cit&y"));
    place(5, 0, l, addEntry(VEN::City, QStringLiteral("@s25"), l, QStringLiteral("City"), 20));
    QStringList codes;
    for (const Glo::State &s : std::as_const(Glo::states))
        codes << s.code;
    QLabel *st = prompt(QStringLiteral("ST"));
    m_state = addList(VEN::State, codes, QStringLiteral("States"));
    // Each row shows the code and the name and stores the code; the list
    // is wide enough for the longest name.
    for (int i = 0; i < Glo::states.size(); ++i) {
        const Glo::State &s = Glo::states.at(i);
        m_state->setItemText(i, stateText(s));
        m_state->setItemData(i, s.desc, Qt::ToolTipRole);
    }
    m_state->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    st->setBuddy(m_state);
    place(5, 2, st, m_state);
    l = prompt(QStringLiteral("&Zip Code"));
    place(5, 4, l, addEntry(VEN::ZipCode, look.zipPicture, l, QStringLiteral("ZipCode"), 10));
    if (look.stateAfterZip)
        m_order.move(m_order.indexOf(m_state), m_order.size() - 1);
}

void ContactFormWindow::buildPhoneRows(const Look &look)
{
    const QStringList types = phoneTypes.split(QLatin1Char('|'));
    const QString phone = QStringLiteral("@P(###) ###-####PB"), ext = QStringLiteral("@P<<<#PB");
    QLabel *l = prompt(QStringLiteral("&Phone Number"));
    place(6, 0, l, addEntry(VEN::PhoneNum, phone, l, QStringLiteral("Phone Number"), 14));
    l = prompt(QStringLiteral("E&xt"));
    place(6, 2, l, addEntry(VEN::Extension, ext, l, QStringLiteral("Phone Extension"), 4));
    l = prompt(QStringLiteral("Ph&one Type"));
    m_phoneType = addList(VEN::PhoneType, types, QStringLiteral("Phone Type"));
    l->setBuddy(m_phoneType);
    place(6, 4, l, m_phoneType);
    if (look.vendor)
        m_grid->addWidget(addCheck(VEN::PTB, QStringLiteral("Place To Buy"), QStringLiteral("Place to Buy Checkbox")),
                          6, 6);
    l = prompt(QStringLiteral("Phone Number &2"));
    place(7, 0, l, addEntry(VEN::PhoneNum2, phone, l, look.phone2Tip, 14));
    l = prompt(QStringLiteral("Ext 2"));
    place(7, 2, l, addEntry(VEN::Extension2, ext, l, QStringLiteral("Phone Extension 2"), 4));
    l = prompt(QStringLiteral("Pho&ne Type 2"));
    m_phoneType2 = addList(VEN::PhoneType2, types, look.phoneType2Tip);
    l->setBuddy(m_phoneType2);
    place(7, 4, l, m_phoneType2);
    if (look.vendor)
        m_grid->addWidget(addCheck(VEN::MFG, QStringLiteral("MFG"), QStringLiteral("MFG Checkbox")), 7, 6);
}

void ContactFormWindow::buildLinkRows(const Look &look)
{
    m_openLocal = addButton(QStringLiteral("Local Lin&k"), QStringLiteral("Launch Browser and Connect to Local Link"));
    m_grid->addWidget(m_openLocal, 8, 0, 1, 2, Qt::AlignLeft);
    connect(m_openLocal, &QPushButton::clicked, this, [this] {
        const QString link = fieldOnScreen(VEN::LLink);
        OpenLinkWithShell(this, link);
    });
    QLabel *l = prompt(look.accountCaption);
    place(8, 2, l, addEntry(VEN::AccountNum, QStringLiteral("@s20"), l, QStringLiteral("Account Number"), 16), 2);
    m_pickLocal = buildLink(9, QStringLiteral("Local"), VEN::LLink, QStringLiteral("Local Link"), look.vendor);
    l = prompt(QStringLiteral("Em&ail"));
    place(10, 0, l, addEntry(VEN::ELink, QStringLiteral("@s99"), l, QStringLiteral("Email Link"), 40), 5);
    m_pickInternet
        = buildLink(11, QStringLiteral("&Internet"), VEN::ILink, QStringLiteral("Internet Link"), look.vendor);
}

// A link: an entry or a text box, with its file picker beside it.
QPushButton *ContactFormWindow::buildLink(int row, const QString &caption, int field, const QString &tip, bool asEntry)
{
    QLabel *label = prompt(caption);
    place(row, 0, label,
          asEntry ? static_cast<QWidget *>(addEntry(field, QStringLiteral("@s120"), label, tip, 40))
                  : addTextBox(field, label, tip, 2),
          5);
    QPushButton *picker = makePickerButton(QStringLiteral("Lookup ") + tip, QStringLiteral("Lookup a HTML File"), this);
    picker->setAutoDefault(false);
    m_order << picker;
    m_grid->addWidget(picker, row, 6);
    connect(picker, &QPushButton::clicked, this, [this, field] { pickFile(field); });
    return picker;
}

// International addresses and the memo.
void ContactFormWindow::buildInternationalTab(int firstField)
{
    auto *more = new QWidget;
    auto *m = new QGridLayout(more);
    struct Intl
    {
        int offset;
        const char *prompt, *picture, *tip;
        int chars;
    };
    // In window order; the field numbers follow the record's order.
    static const Intl intlFields[] = {
        {0, "&Postal Code", "@s15", "Postal Code", 15},
        {1, "&Region", "@s40", "Region", 30},
        {2, "&State Int", "@s40", "State - International Use", 30},
        {5, "&Country", "@s45", "Country", 30},
        {3, "Phone Int &1", "@s30", "Phone - International 1", 24},
        {4, "Phone Int &2", "@s30", "Phone - International 2", 24},
    };
    int row = 0;
    for (const Intl &f : intlFields) {
        QLabel *l = prompt(QString::fromLatin1(f.prompt));
        m->addWidget(l, row / 2, (row % 2) * 2);
        m->addWidget(
            addEntry(firstField + f.offset, QString::fromLatin1(f.picture), l, QString::fromLatin1(f.tip), f.chars),
            row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    m_memo = bindText(new QPlainTextEdit, MemoField);
    m_memo->setToolTip(QStringLiteral("Memo or Notes"));
    m_memo->setAccessibleName(QStringLiteral("Memo or Notes"));
    m_order << m_memo;
    m->addWidget(m_memo, 3, 0, 1, 4);
    m->setRowStretch(3, 1);
    m_sheet->addTab(more, QStringLiteral("International/&Memo"));
}

void ContactFormWindow::buildButtons(const Look &look)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet, 1);
    layout->addLayout(addStandardButtons(look.okTip, look.cancelTip));
    m_order << okButton() << cancelButton();
    for (int i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order.at(i - 1), m_order.at(i));
    m_order.clear();
}

// --- The vendor forms

namespace {

ContactFormWindow::Look vendorLook(bool calendarAfterPrimaryId)
{
    return {
        .title = QStringLiteral("Update Vendors"),
        .recordName = QStringLiteral("Vendors"),
        .helpKeyword = QStringLiteral("~UpdateVendors"),
        .icon = QStringLiteral("vendor2.ico"),
        .nameCaption = QStringLiteral("&Vendor Name"),
        .namePicture = QStringLiteral("@s35"),
        .firstNameTip = QStringLiteral("FirstName"),
        .lastNameCaption = QStringLiteral("&Last Name"),
        .dateTip = QStringLiteral("Vendor Date"),
        .primaryIdTip = QStringLiteral("Primary Association"),
        .address1Tip = QStringLiteral("Address1"),
        .address2Tip = QStringLiteral("Address2"),
        .zipPicture = QStringLiteral("@s10"),
        .phone2Tip = QStringLiteral("Phone Number 2"),
        .phoneType2Tip = QStringLiteral("Phone Type2"),
        .accountCaption = QStringLiteral("Acco&unt Number"),
        .okTip = QStringLiteral("Save record and exit"),
        .cancelTip = QStringLiteral("Cancel changes and exit"),
        .vendor = true,
        .calendarAfterPrimaryId = calendarAfterPrimaryId,
        .stateAfterZip = false,
        .international = int(VEN::PostalCode),
    };
}

ContactFormWindow::Look customerLook()
{
    return {
        .title = QStringLiteral("Update Customers"),
        .recordName = QStringLiteral("Customers"),
        .helpKeyword = QStringLiteral("~UpdateCustomers"),
        .icon = QStringLiteral("customer3.ico"),
        .nameCaption = QStringLiteral("&Company"),
        .namePicture = QStringLiteral("@s30"),
        .firstNameTip = QStringLiteral("First Name"),
        .lastNameCaption = QStringLiteral(" &Last Name"),
        .dateTip = QStringLiteral("Customer Date"),
        .primaryIdTip = QStringLiteral("Primary Identification or Association"),
        .address1Tip = QStringLiteral("Address 1"),
        .address2Tip = QStringLiteral("Address 2"),
        .zipPicture = QStringLiteral("@K#####|-####KB"),
        .phone2Tip = QStringLiteral("Phone Number 2 - Customer"),
        .phoneType2Tip = QStringLiteral("Phone Type 2"),
        .accountCaption = QStringLiteral("Account Number"),
        .okTip = QStringLiteral("Save record and Exit"),
        .cancelTip = QStringLiteral("Cancels change and Exit"),
        .vendor = false,
        .calendarAfterPrimaryId = false,
        // The customer window lists the label after the entry.
        .stateAfterZip = true,
        .international = int(CUS::PostalCode),
    };
}

} // namespace

VendorFormWindow::VendorFormWindow(const VendorFormKind &kind, int request, const Record &record)
    : ContactFormWindow(kind.procedure, VendorsAccess, VendorsRelations, request, record,
                        vendorLook(kind.calendarAfterPrimaryId))
    , m_kind(kind)
{
    PictureEntry *date = dateEntry();
    installDateStepKeys(date);
    connect(calendarButton(), &QPushButton::clicked, this, [this, date] {
        // An unreadable typed date starts the calendar at today.
        const int start = date->updateFromScreen() ? date->storedValue().toInt() : DayNumber::today();
        Glo_calendarresult = GCAL(start, QStringLiteral("Calendar"), 3, Glo_calendaroption.trimmed().toInt(), this);
        if (!Glo_calendarresult.trimmed().isEmpty())
            date->changeStoredValue(Glo_calendarresult.trimmed());
    });
}

void VendorFormWindow::primeFields(Record &record)
{
    record.setText(VEN::VendDate, QString::number(DayNumber::today()));
    if (m_kind.mark >= 0)
        record.setText(m_kind.mark, u"Y");
}

bool VendorFormWindow::validateRecord()
{
    // The vendor lists leave out a record whose key fields are all blank: a
    // vendor without a name, a primary ID or a person's name would be saved
    // but never listed. (The customer list by company shows blank companies.)
    for (int field : {VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI})
        if (!record().isBlank(field))
            return true;
    return requireField(VEN::VendorName, QStringLiteral("Blank Vendor"),
                        QStringLiteral("Please type a vendor name, a primary ID or a contact's name.|"
                                       "A vendor without any of them would be saved but never listed."));
}

// --- The customer form

CustomerFormWindow::CustomerFormWindow(int request, const Record &record)
    : ContactFormWindow(QStringLiteral("UpdateCustomers"), CustomersAccess, CustomersRelations, request, record,
                        customerLook())
{ }

void CustomerFormWindow::primeFields(Record &record)
{
    record.setText(CUS::CustDate, QString::number(DayNumber::today()));
    // The customer form dots the name itself, also on a record its caller
    // did not prime; the vendor forms leave it to the file.
    for (int field : {CUS::LastName, CUS::FirstName, CUS::MI})
        record.setText(field, u".");
}

// --- What both forms do

PictureEntry *ContactFormWindow::entry(int field) const { return qobject_cast<PictureEntry *>(controlOf(field)); }

QCheckBox *ContactFormWindow::checkBox(int field) const { return qobject_cast<QCheckBox *>(controlOf(field)); }

QString ContactFormWindow::fieldOnScreen(int field) const
{
    QWidget *c = controlOf(field);
    if (auto *e = qobject_cast<PictureEntry *>(c))
        return e->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(c))
        return t->toPlainText();
    return QString();
}

int ContactFormWindow::init()
{
    // The category lookup reads the category list while the form is open.
    if (LookupAccess->open() != 0)
        return OutcomeFatal;
    m_lookupFileOpen = true;
    const int outcome = UpdateForm::init();
    if (outcome != OutcomeProceed)
        shutdownLookup();
    return outcome;
}

int ContactFormWindow::shutdown()
{
    shutdownLookup();
    return UpdateForm::shutdown();
}

void ContactFormWindow::shutdownLookup()
{
    if (m_lookupFileOpen)
        LookupAccess->close();
    m_lookupFileOpen = false;
}

bool ContactFormWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_category && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Only a move of the focus between this form's controls counts: the
        // focus coming back when the window is activated again (after the
        // pick list, say) does not look the category up a second time.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool move = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (event->type() == QEvent::FocusOut) {
            if (move && !m_lookupOpen)
                m_lookupArmed = true;
        } else if (move && m_lookupArmed && !m_lookupOpen && !isClosed()) {
            m_lookupArmed = false;
            QMetaObject::invokeMethod(this, &ContactFormWindow::lookupCategory, Qt::QueuedConnection);
        }
    }
    return UpdateForm::eventFilter(watched, event);
}

void ContactFormWindow::lookupCategory()
{
    if (isClosed() || m_lookupOpen || callee())
        return;
    if (!m_category->updateFromScreen())
        return;
    Record key(&lookupDef());
    key.setText(LOO::CATEGORY, m_category->storedValue());
    Record found(&lookupDef());
    if (!key.isBlank(LOO::CATEGORY) && LookupAccess->tryFetch(LOO::KEYCATEGORY, key, found) == 0)
        return;
    m_lookupOpen = true;
    const bool called = call(BrowseCategory(RequestSelect), [this](const WindowResult &r) {
        m_lookupOpen = false;
        if (r.response == ResponseCompleted && !r.record.isNull())
            m_category->changeStoredValue(r.record.text(LOO::CATEGORY));
    });
    if (!called && !callee())
        m_lookupOpen = false;
}

void ContactFormWindow::pickFile(int field)
{
    FileRequest ask;
    ask.mode = FileRequest::OpenFile;
    ask.title = QStringLiteral("Choose File To Open");
    ask.start = dataPath();
    ask.filters = htmlFilters;
    ask.asker = this;
    const QString chosen = dialogs().file(ask);
    if (chosen.isEmpty())
        return;
    QWidget *c = controlOf(field);
    if (auto *e = qobject_cast<PictureEntry *>(c))
        e->changeStoredValue(chosen);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(c))
        t->setPlainText(chosen);
}

void registerContactForms()
{
    for (const VendorFormKind &kind : vendorKinds) {
        const VendorFormKind *k = &kind;
        registerRecordProcedure(kind.procedure, [k](int request, const Record &record) -> ProcedureWindow * {
            return new VendorFormWindow(*k, request, record);
        });
    }
    registerRecordProcedure(
        QStringLiteral("UpdateCustomers"),
        [](int request, const Record &record) -> ProcedureWindow * { return new CustomerFormWindow(request, record); });
}

int SelectStates()
{
    reportProcedureNotDefined(QStringLiteral("SelectStates"));
    return ResponseCancelled;
}
