#include "contactforms.h"

#include "datestepkeys.h"
#include "runtime/daynumber.h"
#include "dictionary/dictionary.h"
#include "framework/drawnicons.h"
#include "runtime/messageservice.h"
#include "varmain/core/globals.h"
#include "framework/kitcalls.h"
#include "lookupbrowses.h"
#include "lookupwindows.h"
#include "framework/pictureentry.h"
#include "appkit/procedures.h"
#include "framework/shell.h"
#include "framework/windowcontrols.h"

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
static_assert(int(VEN::VendorName) == int(CUS::Company) && int(VEN::ILink) == int(CUS::ILink) &&
              int(VEN::VendDate) == int(CUS::CustDate) && int(VEN::Category) == int(CUS::Category));
static_assert(int(VEN::Country) - int(VEN::PostalCode) == int(CUS::Country) - int(CUS::PostalCode));

struct ContactFormKind
{
    QString procedure;
    bool vendor;
    int mark; // the check box a new record starts ticked (-1: none)
    bool calendarAfterPrimaryId;
    const TableDef &(*def)();
    FileAccess **access;
    FileRelations **relations;
};

namespace {

// A row of the "ST" list: "AB - Alberta".
QString stateText(const Glo::State &s) { return s.code + QStringLiteral(" - ") + s.desc; }

const ContactFormKind kinds[] = {
    {QStringLiteral("UpdateVendors"), true, -1, false, vendorsDef, &VendorsAccess, &VendorsRelations},
    {QStringLiteral("UpdateVendorsSelectMFG"), true, VEN::MFG, true, vendorsDef, &VendorsAccess, &VendorsRelations},
    {QStringLiteral("UpdateVendorsSelectPTB"), true, VEN::PTB, false, vendorsDef, &VendorsAccess, &VendorsRelations},
    {QStringLiteral("UpdateCustomers"), false, -1, false, customersDef, &CustomersAccess, &CustomersRelations},
};

const QString phoneTypes = QStringLiteral("Home|Work|Cellular|Pager|Fax|Other");
const QString htmlFilters = QStringLiteral("HTML Files (*.HTML *.html);;HTM Files (*.HTM *.htm)");

QLabel *prompt(const QString &text) { return new QLabel(text); }

// Room for `chars` average characters in `w`.
template<class W> W *wide(W *w, int chars)
{
    w->setMinimumWidth(w->fontMetrics().averageCharWidth() * chars + 12);
    return w;
}

} // namespace

ContactFormWindow::ContactFormWindow(const ContactFormKind &kind, int request, const Record &record)
    : UpdateForm(kind.procedure, *kind.access, *kind.relations, request, record), m_kind(kind)
{
    initRecordsHelp();
    const bool v = kind.vendor;
    setWindowTitle(v ? QStringLiteral("Update Vendors") : QStringLiteral("Update Customers"));
    setRecordName(v ? QStringLiteral("Vendors") : QStringLiteral("Customers"));
    setHelpKeyword(v ? QStringLiteral("~UpdateVendors") : QStringLiteral("~UpdateCustomers"));
    setAskRecordAdded(true);
    setWindowIcon(drawnIcon(v ? u"vendor2.ico" : u"customer3.ico"));
    if (Glo::states.isEmpty())
        fillStates();

    QList<QWidget *> order; // the controls in tab order
    auto entry = [&](int field, const QString &picture, QLabel *label, const QString &tip, int chars) {
        PictureEntry *e = wide(bindEntry(new PictureEntry(picture), field, label), chars);
        e->setToolTip(tip);
        addHistoryField(e, field);
        order << e;
        return e;
    };
    auto list = [&](int field, const QStringList &items, const QString &tip) {
        auto *box = bindCombo(new QComboBox, field);
        box->setToolTip(tip);
        addHistoryField(box, field);
        order << box;
        for (const QString &item : items)
            box->addItem(item, item);
        return box;
    };
    auto textBox = [&](int field, QLabel *label, const QString &tip, int lines) {
        auto *box = bindText(new QPlainTextEdit, field, label);
        box->setToolTip(tip);
        box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 12);
        addHistoryField(box, field);
        order << box;
        return box;
    };
    auto check = [&](int field, const QString &caption, const QString &tip) {
        auto *box = bindCheck(new QCheckBox(caption), field);
        box->setToolTip(tip);
        addHistoryField(box, field);
        order << box;
        return box;
    };
    auto button = [&](const QString &caption, const QString &tip) {
        QPushButton *b = makeButton(caption, tip, this);
        b->setAutoDefault(false);
        order << b;
        return b;
    };

    m_sheet = new QTabWidget;
    // The tabs are reached by their mnemonics; Tab runs through the fields.
    m_sheet->setFocusPolicy(Qt::NoFocus);
    m_sheet->tabBar()->setFocusPolicy(Qt::NoFocus);
    auto *general = new QWidget;
    auto *g = new QGridLayout(general);
    auto place = [g](int row, int col, QLabel *label, QWidget *control, int span = 1) {
        g->addWidget(label, row, col);
        g->addWidget(control, row, col + 1, 1, span);
    };

    QLabel *l = prompt(v ? QStringLiteral("&Vendor Name") : QStringLiteral("&Company"));
    place(0, 0, l, entry(VEN::VendorName, v ? QStringLiteral("@s35") : QStringLiteral("@s30"), l,
                         QStringLiteral("Company Name"), 30), 3);
    l = prompt(QStringLiteral("Ca&tegory"));
    m_category = entry(VEN::Category, QStringLiteral("@s40"), l, QStringLiteral("Category"), 24);
    m_category->installEventFilter(this);
    place(0, 4, l, m_category, 2);
    l = prompt(QStringLiteral("&First Name"));
    place(1, 0, l, entry(VEN::FirstName, QStringLiteral("@s20"), l, v ? QStringLiteral("FirstName") : QStringLiteral("First Name"), 16));
    l = prompt(QStringLiteral("MI"));
    PictureEntry *mi = entry(VEN::MI, QStringLiteral("@s1"), l, QStringLiteral("Middle Initial"), 2);
    mi->setMaximumWidth(mi->minimumWidth() + 8);
    place(1, 2, l, mi);
    l = prompt(v ? QStringLiteral("&Last Name") : QStringLiteral(" &Last Name"));
    place(1, 4, l, entry(VEN::LastName, QStringLiteral("@s25"), l, QStringLiteral("Last Name"), 20), 2);

    // The date, with the calendar button before it on the vendor forms.
    l = prompt(QStringLiteral("Date"));
    auto *dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    int calendarAt = -1;
    if (v) {
        m_calendar = button(QString(), QStringLiteral("Popup Calendar"));
        m_calendar->setIcon(drawnIcon(u"CAL4.ICO"));
        m_calendar->setAccessibleName(QStringLiteral("Calendar"));
        m_calendar->setFixedWidth(m_calendar->sizeHint().height() + 4);
        calendarAt = int(order.size()) - 1;
        dateRow->addWidget(m_calendar);
    }
    PictureEntry *date = entry(VEN::VendDate, QStringLiteral("@d17"), l,
                               v ? QStringLiteral("Vendor Date") : QStringLiteral("Customer Date"), 11);
    dateRow->addWidget(date);
    g->addWidget(l, 2, 0);
    g->addLayout(dateRow, 2, 1);
    if (v) {
        installDateStepKeys(date);
        connect(m_calendar, &QPushButton::clicked, this, [this, date] {
            // An unreadable typed date starts the calendar at today.
            const int start = date->updateFromScreen() ? date->storedValue().toInt() : DayNumber::today();
            Glo_calendarresult = GCAL(start, QStringLiteral("Calendar"), 3,
                                      Glo_calendaroption.trimmed().toInt(), this);
            if (!Glo_calendarresult.trimmed().isEmpty())
                date->changeStoredValue(Glo_calendarresult.trimmed());
        });
    }
    l = prompt(QStringLiteral("P&rimary ID"));
    place(2, 2, l, entry(VEN::PrimaryID, QStringLiteral("@s40"), l,
                         v ? QStringLiteral("Primary Association") : QStringLiteral("Primary Identification or Association"), 30), 4);
    if (kind.calendarAfterPrimaryId)
        order.move(calendarAt, order.size() - 1);

    l = prompt(QStringLiteral("A&ddress1"));
    place(3, 0, l, entry(VEN::Address1, QStringLiteral("@s35"), l, v ? QStringLiteral("Address1") : QStringLiteral("Address 1"), 30), 3);
    l = prompt(QStringLiteral("Address2"));
    place(4, 0, l, entry(VEN::Address2, QStringLiteral("@s35"), l, v ? QStringLiteral("Address2") : QStringLiteral("Address 2"), 30), 3);
    l = prompt(QStringLiteral("Cit&y"));
    place(5, 0, l, entry(VEN::City, QStringLiteral("@s25"), l, QStringLiteral("City"), 20));
    QStringList codes;
    for (const Glo::State &s : std::as_const(Glo::states))
        codes << s.code;
    QLabel *st = prompt(QStringLiteral("ST"));
    m_state = list(VEN::State, codes, QStringLiteral("States"));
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
    place(5, 4, l, entry(VEN::ZipCode, v ? QStringLiteral("@s10") : QStringLiteral("@K#####|-####KB"), l,
                         QStringLiteral("ZipCode"), 10));
    if (!v) // the customer window lists the label after the entry
        order.move(order.indexOf(m_state), order.size() - 1);

    const QStringList types = phoneTypes.split(QLatin1Char('|'));
    const QString phone = QStringLiteral("@P(###) ###-####PB"), ext = QStringLiteral("@P<<<#PB");
    l = prompt(QStringLiteral("&Phone Number"));
    place(6, 0, l, entry(VEN::PhoneNum, phone, l, QStringLiteral("Phone Number"), 14));
    l = prompt(QStringLiteral("E&xt"));
    place(6, 2, l, entry(VEN::Extension, ext, l, QStringLiteral("Phone Extension"), 4));
    l = prompt(QStringLiteral("Ph&one Type"));
    m_phoneType = list(VEN::PhoneType, types, QStringLiteral("Phone Type"));
    l->setBuddy(m_phoneType);
    place(6, 4, l, m_phoneType);
    if (v)
        g->addWidget(check(VEN::PTB, QStringLiteral("Place To Buy"), QStringLiteral("Place to Buy Checkbox")), 6, 6);
    l = prompt(QStringLiteral("Phone Number &2"));
    place(7, 0, l, entry(VEN::PhoneNum2, phone, l, v ? QStringLiteral("Phone Number 2") : QStringLiteral("Phone Number 2 - Customer"), 14));
    l = prompt(QStringLiteral("Ext 2"));
    place(7, 2, l, entry(VEN::Extension2, ext, l, QStringLiteral("Phone Extension 2"), 4));
    l = prompt(QStringLiteral("Pho&ne Type 2"));
    m_phoneType2 = list(VEN::PhoneType2, types, v ? QStringLiteral("Phone Type2") : QStringLiteral("Phone Type 2"));
    l->setBuddy(m_phoneType2);
    place(7, 4, l, m_phoneType2);
    if (v)
        g->addWidget(check(VEN::MFG, QStringLiteral("MFG"), QStringLiteral("MFG Checkbox")), 7, 6);

    m_openLocal = button(QStringLiteral("Local Lin&k"), QStringLiteral("Launch Browser and Connect to Local Link"));
    g->addWidget(m_openLocal, 8, 0, 1, 2, Qt::AlignLeft);
    l = prompt(v ? QStringLiteral("Acco&unt Number") : QStringLiteral("Account Number"));
    place(8, 2, l, entry(VEN::AccountNum, QStringLiteral("@s20"), l, QStringLiteral("Account Number"), 16), 2);
    // A link: an entry on the vendor forms, a text box on the customer's,
    // with its file picker beside it.
    auto link = [&](int row, const QString &text, int field, const QString &tip) {
        QLabel *label = prompt(text);
        place(row, 0, label, v ? static_cast<QWidget *>(entry(field, QStringLiteral("@s120"), label, tip, 40))
                               : textBox(field, label, tip, 2), 5);
        QPushButton *picker = makePickerButton(QStringLiteral("Lookup ") + tip, QStringLiteral("Lookup a HTML File"), this);
        picker->setAutoDefault(false);
        order << picker;
        g->addWidget(picker, row, 6);
        connect(picker, &QPushButton::clicked, this, [this, field] { pickFile(field); });
        return picker;
    };
    m_pickLocal = link(9, QStringLiteral("Local"), VEN::LLink, QStringLiteral("Local Link"));
    l = prompt(QStringLiteral("Em&ail"));
    place(10, 0, l, entry(VEN::ELink, QStringLiteral("@s99"), l, QStringLiteral("Email Link"), 40), 5);
    m_pickInternet = link(11, QStringLiteral("&Internet"), VEN::ILink, QStringLiteral("Internet Link"));
    g->setRowStretch(12, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(5, 1);
    m_sheet->addTab(general, QStringLiteral("&General"));

    connect(m_openLocal, &QPushButton::clicked, this, [this] {
        const QString link = fieldOnScreen(VEN::LLink);
        OpenLinkWithShell(this, link);
    });

    // International addresses and the memo.
    const int intl = v ? int(VEN::PostalCode) : int(CUS::PostalCode);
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
        l = prompt(QString::fromLatin1(f.prompt));
        m->addWidget(l, row / 2, (row % 2) * 2);
        m->addWidget(entry(intl + f.offset, QString::fromLatin1(f.picture), l, QString::fromLatin1(f.tip), f.chars),
                     row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    m_memo = bindText(new QPlainTextEdit, MemoField);
    m_memo->setToolTip(QStringLiteral("Memo or Notes"));
    m_memo->setAccessibleName(QStringLiteral("Memo or Notes"));
    order << m_memo;
    m->addWidget(m_memo, 3, 0, 1, 4);
    m->setRowStretch(3, 1);
    m_sheet->addTab(more, QStringLiteral("International/&Memo"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet, 1);
    layout->addLayout(v ? addStandardButtons(QStringLiteral("Save record and exit"), QStringLiteral("Cancel changes and exit"))
                        : addStandardButtons(QStringLiteral("Save record and Exit"), QStringLiteral("Cancels change and Exit")));
    order << okButton() << cancelButton();
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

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

bool ContactFormWindow::validateRecord()
{
    // The vendor lists leave out a record whose key fields are all blank: a
    // vendor without a name, a primary ID or a person's name would be saved
    // but never listed. The customer list by company shows blank companies.
    if (!m_kind.vendor)
        return true;
    for (int field : {VEN::VendorName, VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI})
        if (!record().isBlank(field))
            return true;
    return requireField(VEN::VendorName, QStringLiteral("Blank Vendor"),
                        QStringLiteral("Please type a vendor name, a primary ID or a contact's name.|"
                                       "A vendor without any of them would be saved but never listed."));
}

void ContactFormWindow::primeFields(Record &record)
{
    record.setText(VEN::VendDate, QString::number(DayNumber::today()));
    if (m_kind.mark >= 0)
        record.setText(m_kind.mark, u"Y");
    // The customer form dots the name itself, also on a record its caller
    // did not prime; the vendor forms leave it to the file.
    if (!m_kind.vendor)
        for (int field : {CUS::LastName, CUS::FirstName, CUS::MI})
            record.setText(field, u".");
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
    for (const ContactFormKind &kind : kinds) {
        const ContactFormKind *k = &kind;
        registerRecordProcedure(kind.procedure, [k](int request, const Record &record) -> ProcedureWindow * {
            return new ContactFormWindow(*k, request, record);
        });
    }
}

int SelectStates()
{
    reportProcedureNotDefined(QStringLiteral("SelectStates"));
    return ResponseCancelled;
}
