// The column reports the browses' Reports buttons call: the columns of the
// browse's list ("current view format", reviewed in the report wizard) or a
// saved layout from the custom-reports chooser, built at run time from the
// report's template controls.
#include "columnreports.h"

#include "appkit/procedures.h"
#include "appkit/queryfields.h"
#include "dictionary/dictionary.h"
#include "framework/recordprocess.h"
#include "reportkit/reportkit.h"
#include "reportlayout.h"
#include "reportrun.h"
#include "runtime/storetable.h"
#include "runtime/textwidth.h"
#include "varmain/core/globals.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <algorithm>

namespace {

// One printable field: its template control, heading, total flag, picture
// and width (0: the picture's natural width).
struct ColumnField
{
    int field;
    int control;
    const char *desc;
    int total;
    const char *picture;
    int width;
};

// The size of the columns' text (values, headings and totals).
constexpr int ColumnPoints = 9;

struct SortField
{
    const char *desc;
    int field;
    bool text;
};

struct ColumnMember
{
    ReportSetup setup;
    QString viewClass;
    QString prefix; // "PRO:"
    const TableDef &(*def)();
    QList<ColumnField> fields;
    int footerBand;
    int pageNumberControl;
    QPoint pageNumberAt;
    int stampWidth;
    QList<SortField> sortFields;
    QList<QPair<const char *, const char *>> sorts;
    bool custom = false; // always a saved layout: no "current view format"
};

QString fieldName(const ColumnMember &m, int field) { return m.prefix + m.def().fields.at(field).name; }

const QList<SortField> &productSorts()
{
    static const QList<SortField> s{
        {"Description", PRO::Description, true},
        {"Price 1", PRO::Price, false},
        {"Currency Code - Price 1", PRO::Iso3code1, true},
        {"Category - Product", PRO::PCategory, true},
        {"Cost", PRO::Cost, false},
        {"Picture File", PRO::PictureFile, true},
        {"Local Link", PRO::LLink, true},
        {"Internet Link", PRO::ILink, true},
        {"Internet Order Link", PRO::OLink, true},
        {"File Download Link", PRO::FLink, true},
        {"Local Files Link", PRO::FLocalLink, true},
        {"PDF Link", PRO::PDFLink, true},
        {"Description of File", PRO::DescFile, true},
        {"Size of File", PRO::SizeFile, false},
        {"Date of File", PRO::DateFile, false},
        {"Downloaded Checkbox", PRO::DLFile, true},
        {"Local File Install Checkbox", PRO::LFLoc, true},
        {"MFG", PRO::MFG, true},
        {"Extended Description", PRO::ExtendDesc, true},
        {"Tax Amount", PRO::TaxAmount, false},
        {"Serial Number", PRO::SerialN, true},
        {"SRP", PRO::SRP, false},
        {"SRP Date", PRO::SRPDate, false},
        {"Place To Buy 1", PRO::Store1, true},
        {"Date 1", PRO::Date1, false},
        {"Shipping 1", PRO::Shipping1, false},
        {"Reference Number 1 - PTB", PRO::PTBRefN1, true},
        {"Place To Buy 2", PRO::Store2, true},
        {"Price 2", PRO::Price2, false},
        {"Currency Code - Price 2", PRO::Iso3code2, true},
        {"Date 2", PRO::Date2, false},
        {"Shipping 2", PRO::Shipping2, false},
        {"Reference Number 2 - PTB", PRO::PTBRefN2, true},
        {"Place To Buy 3", PRO::Store3, true},
        {"Price 3", PRO::Price3, false},
        {"Currency Code - Price 3", PRO::Iso3code3, true},
        {"Date 3", PRO::Date3, false},
        {"Shipping 3", PRO::Shipping3, false},
        {"Reference Number 3 - PTB", PRO::PTBRefN3, true},
    };
    return s;
}

// The two Products reports' fields; `ql` picks RPTProductsQL's numbers,
// headings, pictures and widths.
QList<ColumnField> productFields(bool ql)
{
    struct Row
    {
        int field, p, q;
        const char *descP, *descQ;
        int total;
        const char *picP, *picQ;
        int wP, wQ;
    };
    static const Row rows[] = {
        {PRO::Description, 10, 10, "Description", nullptr, 0, "@s35", nullptr, 2667, 2667},
        {PRO::Price, 11, 11, "Price 1", nullptr, -1, "@n14.2B", nullptr, 885, 844},
        {PRO::PCategory, 12, 12, "Category - Product", nullptr, 0, "@s40", nullptr, 2979, 2979},
        {PRO::FLocalLink, 0, 13, "Local Files Link", nullptr, 0, "@s120", nullptr, 7260, 7260},
        {PRO::Cost, 13, 14, "Cost", nullptr, -1, "@n14.2B", nullptr, 1458, 1271},
        {PRO::PictureFile, 14, 15, "Product Image File", nullptr, 0, "@s99", nullptr, 7313, 7313},
        {PRO::LLink, 15, 16, "Local Link", nullptr, 0, "@s120", nullptr, 7250, 7250},
        {PRO::FLink, 44, 17, "File Download Link", nullptr, 0, "@s120", nullptr, 990, 7302},
        {PRO::ILink, 16, 18, "Internet Link", nullptr, 0, "@s120", nullptr, 7271, 7271},
        {PRO::OLink, 17, 19, "Internet Order Link", nullptr, 0, "@s120", nullptr, 7229, 7229},
        {PRO::MFG, 18, 20, "MFG", nullptr, 0, "@s40", nullptr, 3094, 3094},
        {PRO::ExtendDesc, 19, 21, "Extended Description", nullptr, 0, "@s60", nullptr, 4479, 4479},
        {PRO::DescFile, 20, 22, "Description of File", nullptr, 0, "@s40", nullptr, 0, 2969},
        {PRO::Own, 21, 23, "Own", nullptr, 0, "@s1", nullptr, 208, 208},
        {PRO::Tax, 22, 24, "Tax", nullptr, 0, "@s1", nullptr, 177, 177},
        {PRO::TaxAmount, 23, 25, "Tax Amount", nullptr, -1, "@n11.2", nullptr, 781, 781},
        {PRO::SerialN, 24, 26, "Serial Number", nullptr, 0, "@s20", nullptr, 1583, 1583},
        {PRO::PDFLink, 34, 27, "PDF Link", nullptr, 0, "@s120", nullptr, 969, 7229},
        {PRO::SRP, 28, 28, "SRP", nullptr, -1, "@n14.2B", nullptr, 1115, 1177},
        {PRO::SRPDate, 29, 29, "SRP Date", nullptr, 0, "@d17", nullptr, 750, 750},
        {PRO::Store1, 30, 30, "Place To Buy 1", nullptr, 0, "@s40", nullptr, 3021, 3021},
        {PRO::Iso3code3, 36, 31, "CCP3", nullptr, 0, "@s3", nullptr, 500, 396},
        {PRO::Iso3code1, 46, 32, "CCP1", nullptr, 0, "@s3", nullptr, 427, 354},
        {PRO::Iso3code2, 37, 33, "CCP2", nullptr, 0, "@s3", nullptr, 427, 365},
        {PRO::DateFile, 27, 34, "Date of File", nullptr, 0, "@d17", "@d17B", 875, 740},
        {PRO::Date1, 31, 35, "Date 1", nullptr, 0, "@d17", nullptr, 781, 781},
        {PRO::Shipping1, 32, 36, "Shipping 1", nullptr, -1, "@n9.2", nullptr, 563, 563},
        {PRO::PTBNote1, 33, 37, "Note 1 - Place To Buy", nullptr, 0, "@s40", nullptr, 3031, 3031},
        {PRO::PTBRefN1, 35, 38, "Reference Number 1 - PTB", nullptr, 0, "@s20", nullptr, 1510, 1510},
        {PRO::CU1, 38, 39, "Competitive/Upgrade 1", "U1", 0, "@s1", nullptr, 188, 188},
        {PRO::Store2, 39, 40, "Place To Buy 2", nullptr, 0, "@s40", nullptr, 2958, 2958},
        {PRO::Price2, 40, 41, "Price 2", nullptr, -1, "@n14.2B", nullptr, 927, 917},
        {PRO::Date2, 41, 42, "Date 2", nullptr, 0, "@d17", nullptr, 771, 771},
        {PRO::Shipping2, 42, 43, "Shipping 2", nullptr, -1, "@n9.2", nullptr, 552, 552},
        {PRO::PTBNote2, 43, 44, "Note 2 - Place To Buy", nullptr, 0, "@s40", nullptr, 3010, 3010},
        {PRO::PTBRefN2, 45, 45, "Reference Number 2 - PTB", nullptr, 0, "@s20", nullptr, 1490, 1490},
        {PRO::LFLoc, 0, 46, "FI", nullptr, 0, "@s1", nullptr, 0, 0},
        {PRO::CU2, 47, 47, "Competitive/Upgrade 2", "U2", 0, "@s1", nullptr, 208, 208},
        {PRO::Store3, 48, 48, "Place To Buy 3", nullptr, 0, "@s40", nullptr, 3031, 3031},
        {PRO::DLFile, 25, 49, "Downloaded Checkbox", "FDL", 0, "@s1", nullptr, 115, 0},
        {PRO::SizeFile, 26, 50, "Size of File", nullptr, -1, "@n10B", nullptr, 917, 813},
        {PRO::Price3, 49, 51, "Price 3", nullptr, -1, "@n14.2B", nullptr, 854, 885},
        {PRO::Date3, 50, 52, "Date 3", nullptr, 0, "@d17", nullptr, 729, 729},
        {PRO::Shipping3, 51, 53, "Shipping 3", nullptr, -1, "@n9.2", nullptr, 521, 521},
        {PRO::PTBNote3, 52, 54, "Note 3 - Place To Buy", nullptr, 0, "@s40", nullptr, 3021, 3021},
        {PRO::PTBRefN3, 53, 55, "Reference Number 3 - PTB", nullptr, 0, "@s20", nullptr, 1500, 1500},
        {PRO::CU3, 54, 56, "Competitive/Upgrade 3", "U3", 0, "@s1", nullptr, 146, 146},
    };
    QList<ColumnField> out;
    for (const Row &r : rows) {
        const int control = ql ? r.q : r.p;
        if (control == 0)
            continue;
        out << ColumnField{
            r.field,         control, ql && r.descQ ? r.descQ : r.descP, r.total, ql && r.picQ ? r.picQ : r.picP,
            ql ? r.wQ : r.wP};
    }
    std::sort(out.begin(), out.end(), [](const ColumnField &a, const ColumnField &b) { return a.control < b.control; });
    return out;
}

// Vendors and customers share one table; `vendor` picks the vendor's fields,
// headings, pictures and widths.
QList<ColumnField> contactFields(bool vendor)
{
    struct Row
    {
        int ven, cus;
        const char *descV, *descC;
        const char *picV, *picC;
        int wV, wC;
    };
    static const Row rows[] = {
        {VEN::AccountNum, CUS::AccountNum, "Account Number", nullptr, "@s20", nullptr, 1490, 1542},
        {VEN::VendorName, CUS::Company, "Vendor Name", "Company", "@s35", "@s30", 2646, 2229},
        {VEN::PrimaryID, CUS::PrimaryID, "Primary ID", "Primary Association", "@s40", nullptr, 2938, 2969},
        {VEN::LastName, CUS::LastName, "Last Name", nullptr, "@s25", nullptr, 1833, 1896},
        {VEN::FirstName, CUS::FirstName, "First Name", nullptr, "@s20", nullptr, 1563, 1552},
        {VEN::MI, CUS::MI, "Middle Initial", nullptr, "@s1", nullptr, 260, 250},
        {VEN::Address1, CUS::Address1, "Address 1", nullptr, "@s35", nullptr, 2583, 2573},
        {VEN::Address2, CUS::Address2, "Address 2", nullptr, "@s35", nullptr, 2583, 2573},
        {VEN::City, CUS::City, "City", nullptr, "@s25", nullptr, 1896, 1865},
        {VEN::State, CUS::State, "State", nullptr, "@s2", nullptr, 240, 417},
        {VEN::ZipCode, CUS::ZipCode, "Zip Code", nullptr, "@s10", "@K#####|-####KB", 813, 802},
        {VEN::ELink, CUS::ELink, "Email Link", nullptr, "@s99", nullptr, 6854, 7271},
        {VEN::VendDate, CUS::CustDate, "Vendor Date", "Cust Date", "@d17", "@d1", 719, 583},
        {VEN::Category, CUS::Category, "Category", nullptr, "@s40", nullptr, 2958, 2969},
        {VEN::PhoneNum, CUS::PhoneNum, "Phone Number", nullptr, "@P(###) ###-####PB", nullptr, 927, 938},
        {VEN::Extension, CUS::Extension, "Phone Extension", nullptr, "@P<<<#PB", nullptr, 490, 417},
        {VEN::PhoneType, CUS::PhoneType, "Phone Type", nullptr, "@s8", nullptr, 646, 615},
        {VEN::PhoneNum2, CUS::PhoneNum2, "Phone Number 2", nullptr, "@P(###) ###-####PB", nullptr, 958, 1000},
        {VEN::Extension2, CUS::Extension2, "Phone Extension 2", nullptr, "@P<<<#PB", nullptr, 375, 448},
        {VEN::PhoneType2, CUS::PhoneType2, "Phone Type 2", nullptr, "@s8", nullptr, 667, 604},
        {VEN::LLink, CUS::LLink, "Local Link", nullptr, "@s120", nullptr, 7177, 7156},
        {VEN::ILink, CUS::ILink, "Internet Link", nullptr, "@s120", nullptr, 7281, 7354},
        {VEN::MFG, -1, "MFG Checkbox", nullptr, "@s1", nullptr, 208, 0},
        {VEN::PTB, -1, "Place To Buy Checkbox", nullptr, "@s1", nullptr, 188, 0},
        {VEN::PostalCode, CUS::PostalCode, "Postal Code", nullptr, "@s15", nullptr, 1198, 1156},
        {VEN::Region, CUS::Region, "Region", nullptr, "@s40", nullptr, 3021, 2969},
        {VEN::StateInt, CUS::StateInt, "State - International Use", nullptr, "@s40", nullptr, 2948, 2958},
        {VEN::PhoneInt1, CUS::PhoneInt1, "Phone International 1", nullptr, "@s30", nullptr, 2240, 2240},
        {VEN::PhoneInt2, CUS::PhoneInt2, "Phone International 2", nullptr, "@s30", nullptr, 2250, 2208},
        {VEN::Country, CUS::Country, "Country", nullptr, "@s45", nullptr, 3344, 3323},
    };
    QList<ColumnField> out;
    int control = 10;
    for (const Row &r : rows) {
        const int field = vendor ? r.ven : r.cus;
        if (field < 0)
            continue;
        out << ColumnField{field,
                           control++,
                           !vendor && r.descC ? r.descC : r.descV,
                           0,
                           !vendor && r.picC ? r.picC : r.picV,
                           vendor ? r.wV : r.wC};
    }
    return out;
}

QList<SortField> contactSorts(bool vendor)
{
    QList<SortField> s{
        {vendor ? "Vendor Name" : "Company", vendor ? int(VEN::VendorName) : int(CUS::Company), true},
        {vendor ? "Primary ID" : "Primary Association", vendor ? int(VEN::PrimaryID) : int(CUS::PrimaryID), true},
        {"Last Name", vendor ? int(VEN::LastName) : int(CUS::LastName), true},
        {"First Name", vendor ? int(VEN::FirstName) : int(CUS::FirstName), true},
        {"City", vendor ? int(VEN::City) : int(CUS::City), true},
        {"State", vendor ? int(VEN::State) : int(CUS::State), true},
        {"Zip Code", vendor ? int(VEN::ZipCode) : int(CUS::ZipCode), true},
        {"Account Number", vendor ? int(VEN::AccountNum) : int(CUS::AccountNum), true},
        {"Email Link", vendor ? int(VEN::ELink) : int(CUS::ELink), true},
        {vendor ? "Vendor Date" : "Cust Date", vendor ? int(VEN::VendDate) : int(CUS::CustDate), false},
        {"Category", vendor ? int(VEN::Category) : int(CUS::Category), true},
        {"Phone Number", vendor ? int(VEN::PhoneNum) : int(CUS::PhoneNum), true},
        {"Phone Extension", vendor ? int(VEN::Extension) : int(CUS::Extension), true},
        {"Phone Type", vendor ? int(VEN::PhoneType) : int(CUS::PhoneType), true},
        {"Phone Number 2", vendor ? int(VEN::PhoneNum2) : int(CUS::PhoneNum2), true},
        {"Phone Extension 2", vendor ? int(VEN::Extension2) : int(CUS::Extension2), true},
        {"Phone Type 2", vendor ? int(VEN::PhoneType2) : int(CUS::PhoneType2), true},
        {"Local Link", vendor ? int(VEN::LLink) : int(CUS::LLink), true},
        {"Internet Link", vendor ? int(VEN::ILink) : int(CUS::ILink), true},
    };
    if (vendor)
        s << SortField{"MFG Checkbox", VEN::MFG, true} << SortField{"Place To Buy Checkbox", VEN::PTB, true};
    s << SortField{"Postal Code", vendor ? int(VEN::PostalCode) : int(CUS::PostalCode), true}
      << SortField{"Region", vendor ? int(VEN::Region) : int(CUS::Region), true}
      << SortField{"State - International Use", vendor ? int(VEN::StateInt) : int(CUS::StateInt), true}
      << SortField{"Phone International 1", vendor ? int(VEN::PhoneInt1) : int(CUS::PhoneInt1), true}
      << SortField{"Phone International 2", vendor ? int(VEN::PhoneInt2) : int(CUS::PhoneInt2), true}
      << SortField{"Country", vendor ? int(VEN::Country) : int(CUS::Country), true};
    return s;
}

class ColumnReport : public ReportRun
{
public:
    explicit ColumnReport(const ColumnMember &m)
        : ReportRun(m.setup)
        , m_m(m)
    {
        for (const ColumnField &f : m.fields)
            m_lists.availableFields << TQRPTFIELD{QString::fromLatin1(f.desc), f.control, fieldName(m, f.field),
                                                  f.total};
        std::stable_sort(m_lists.availableFields.begin(), m_lists.availableFields.end(),
                         [](const TQRPTFIELD &a, const TQRPTFIELD &b) { return a.DESC < b.DESC; });
        for (const SortField &s : m.sortFields)
            m_lists.sortFields << TQFIELD{QString::fromLatin1(s.desc), fieldName(m, s.field), quint8(s.text)};
        std::stable_sort(m_lists.sortFields.begin(), m_lists.sortFields.end(),
                         [](const TQFIELD &a, const TQFIELD &b) { return a.NAME < b.NAME; });
        for (const auto &[name, sort] : m.sorts)
            m_lists.sortOrders << TQSORTORDER{QString::fromLatin1(name), QString::fromLatin1(sort)};
    }

protected:
    void chooseLayout(std::function<void(bool)> then) override
    {
        const QString format = m_m.custom ? QString() : Glo::reportformat;
        if (!format.trimmed().isEmpty()
            && ask(QStringLiteral("Report Format"), QStringLiteral("Print using the current view format?"),
                   int(MessageAnswer::Yes) | int(MessageAnswer::No), MessageAnswer::No, MessageIcon::Question)
                   == MessageAnswer::Yes) {
            m_chosen.sortOrder = cutToWidth(Glo::reportorder, ReportKitWidth::SortOrder).toString();
            m_chosen.description = cutToWidth(Glo::reportdesc, ReportKitWidth::Description).toString();
            BUILDCQ(format, m_lists.availableFields, m_chosen.columns);
            if (!m_chosen.columns.isEmpty()) {
                QPointer<ColumnReport> self(this);
                REPORTWIZARD(*host(), this, m_lists, 1, 0, m_m.viewClass, m_chosen,
                             [self, then](qint32 result, const ReportLayout &layout) {
                                 if (!self)
                                     return;
                                 if (result == ReportWizardCancelled) {
                                     then(false);
                                     return;
                                 }
                                 self->m_chosen.columns = layout.columns;
                                 self->m_chosen.sortOrder = layout.sortOrder;
                                 self->m_chosen.breaks = layout.breaks;
                                 if (self->m_chosen.columns.isEmpty())
                                     self->chooser(then);
                                 else
                                     self->chosen(then);
                             });
                return;
            }
            tell(QStringLiteral("Dynamic Report Error"),
                 QStringLiteral("An error has prevented the dynamic report from initializing!"),
                 MessageIcon::Exclamation);
        }
        chooser(then);
    }

    void chooser(std::function<void(bool)> then)
    {
        QPointer<ColumnReport> self(this);
        URBROWSE(*host(), this, m_lists, m_m.viewClass, [self, then](qint32 sysId, const ReportLayout &layout) {
            if (!self)
                return;
            if (sysId == 0) {
                then(false);
                return;
            }
            self->m_chosen = layout;
            self->chosen(then);
        });
    }

    // The sort order of the layout is checked against the file's fields
    // before it is used; a part that names no field refuses the order.
    void chosen(std::function<void(bool)> then)
    {
        textLine()->setText(m_chosen.description);
        if (!m_chosen.sortOrder.trimmed().isEmpty()) {
            QString error;
            if (!process().setSortOrder(m_chosen.sortOrder, &error)) {
                tell(QStringLiteral("Report Error"),
                     QStringLiteral("The sort order of this report cannot be used.|") + error,
                     MessageIcon::Exclamation);
                then(false);
                return;
            }
        }
        then(true);
    }

    void buildLayout(Report &r) override
    {
        r.setBody(QRect(500, 1250, 7750, 9010));
        // The columns the builder makes (values, headings, totals) take the
        // report's font. At 9 points the tables' widths hold their usual
        // headings and dates; at 10, "Vendor Date" and "10 May 2026" are
        // wider than their 719, and widening them would push the browse's
        // own five vendor columns off the landscape page.
        r.defaultFont.points = ColumnPoints;
        BandLayout h(r, addBand(r, 1, BandKind::PageHeader, QRect(500, 500, 7750, 760)));
        h.value(
            10, 10, 5000, 300, QStringLiteral("@s40"), [this] { return m_chosen.description; }, 16, 2);
        m_dateLabel = h.label(5200, 20, QStringLiteral("Date"), 0, 0, 8);
        ReportControl *stamp = r.addControl(4, ControlKind::String, h.band());
        stamp->rect = QRect(5500, 20, m_m.stampWidth, 167);
        stamp->font.points = 8;
        h.value(
            700, 260, 5000, 208, QStringLiteral("@s60"), [this] { return queryDescription(); }, 10, 5);
        h.label(10, 260, QStringLiteral("Query"));
        ReportControl *l7 = r.addControl(7, ControlKind::Line, h.band());
        l7->rect = QRect(0, 469, 7750, 0);
        ReportControl *l8 = r.addControl(8, ControlKind::Line, h.band());
        l8->rect = QRect(0, 729, 7750, 0);

        // The templates the columns are made from; never printed.
        ReportBand *templates = addBand(r, 9, BandKind::Detail, QRect(0, 0, 7750, 167));
        templates->hidden = true;
        BandLayout t(r, templates);
        for (const ColumnField &f : m_m.fields) {
            ReportControl *c = t.value(0, 0, f.width, 167, QString::fromLatin1(f.picture), {}, ColumnPoints, f.control);
            if (f.total)
                c->alignment = Alignment::Right;
            // A column is never narrower than its heading or its picture's
            // widest value (a date of the locale's form, a number of the
            // picture's size), so neither is cut.
            c->rect.setWidth(std::max({c->rect.width(), reportTextWidth(r.defaultFont, QString::fromLatin1(f.desc)),
                                       widestValueWidth(c->picture, r.defaultFont)}));
        }

        BandLayout foot(r, addBand(r, m_m.footerBand, BandKind::PageFooter, QRect(500, 10260, 7500, 219)));
        m_footerLine = foot.line(0, 0, 7500);
        foot.pageNumber(m_m.pageNumberAt.x(), m_m.pageNumberAt.y(), 0, 0, QStringLiteral("@pPage <<<#p"),
                        m_m.pageNumberControl);
    }

    void reportOpened(Report &r) override
    {
        const QLocale locale;
        const QDateTime now = QDateTime::currentDateTime();
        r.control(4)->text = locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("  ")
                             + locale.toString(now.time(), QStringLiteral("h:mmAP"));
        Report::setTarget(&r);
        // The width URADJUST measures its change from: the layout's body as
        // made for Letter. The body then takes the paper's own width, so the
        // columns are judged against it (and the builder turns and widens
        // it from there); the header lines and the page number follow the
        // change whether the paper or the turn made it.
        const int widthBefore = r.body().width();
        fitToPaper(r);
        URINIT(m_chosen.breaks);
        for (const ColumnField &f : m_m.fields) {
            const int field = f.field;
            URINITCONTROL(
                m_chosen.columns, [this, field] { return current().text(field); }, fieldName(m_m, field), m_totalsBand,
                1, m_chosen.breaks, m_controlCount);
        }
        URPOST(m_chosen.columns, 1, m_m.footerBand, m_chosen.breaks);
        if (r.body().width() != widthBefore) {
            URADJUST(8, widthBefore, 3);
            URADJUST(7, widthBefore, 3);
            URADJUST(m_m.pageNumberControl, widthBefore, 2);
        }
        Report::setTarget(nullptr);
    }

    // The layout is made for Letter portrait: the body 0.25 in short of the
    // paper's right edge and the page footer 0.74 in above its bottom edge.
    // On another paper the body keeps those margins (it takes the paper's
    // width and height less them) and the page footer stays under it; on a
    // narrower paper the date stamp moves in by as much, and the texts and
    // the line that run across the page narrow with it.
    void fitToPaper(Report &r)
    {
        const QSize letter = ReportPaper::size(ReportPaper::Letter);
        const QSize paper = r.sheet();
        const int wider = paper.width() - letter.width();
        const int higher = paper.height() - letter.height();
        if (wider == 0 && higher == 0)
            return;
        QRect body = r.body();
        body.setWidth(body.width() + wider);
        body.setHeight(body.height() + higher);
        r.setBody(body);
        if (ReportBand *header = r.band(1))
            header->rect.setWidth(header->rect.width() + wider);
        if (ReportBand *footer = r.band(m_m.footerBand)) {
            footer->rect.translate(0, higher);
            footer->rect.setWidth(footer->rect.width() + wider);
        }
        if (wider >= 0)
            return;
        m_dateLabel->rect.translate(wider, 0);
        if (ReportControl *stamp = r.control(4))
            stamp->rect.translate(wider, 0);
        for (int narrowed : {2, 5})
            if (ReportControl *c = r.control(narrowed))
                c->rect.setWidth(c->rect.width() + wider);
        m_footerLine->rect.setWidth(m_footerLine->rect.width() + wider);
    }

    Result<> printRecord(Report &r) override { return r.print(ReportBuilderNumber::Detail); }

    Result<> recordsEnded(Report &r) override
    {
        if (m_totalsBand != 0 && process().taken() > 0)
            return r.print(m_totalsBand);
        return {};
    }

public:
    const ReportLayout &chosenLayout() const { return m_chosen; }

private:
    ColumnMember m_m;
    ReportFieldLists m_lists;
    ReportLayout m_chosen;
    qint32 m_totalsBand = 0;
    qint32 m_controlCount = 0;
    ReportControl *m_dateLabel = nullptr;
    ReportControl *m_footerLine = nullptr;
};

FileAccess *products() { return ProductsAccess; }
FileAccess *vendors() { return VendorsAccess; }
FileAccess *customers() { return CustomersAccess; }

ColumnMember productMember(bool ql)
{
    return ColumnMember{{ql ? QStringLiteral("RPTProductsQL") : QStringLiteral("RPTProducts"),
                         ql ? QStringLiteral("Products QL - Browse") : QStringLiteral("Products - Browse"), &products,
                         QStringLiteral("Products"), productsReportQueryFields(), 1, -1},
                        QStringLiteral("ViewProduct"),
                        QStringLiteral("PRO:"),
                        &productsDef,
                        productFields(ql),
                        ql ? 57 : 55,
                        ql ? 59 : 57,
                        ql ? QPoint(6771, 52) : QPoint(6427, 10),
                        ql ? 2344 : 1406,
                        productSorts(),
                        {{"Product Name", "UPPER(PRO:Description)"}}};
}

ColumnMember contactMember(bool vendor)
{
    if (vendor)
        return ColumnMember{{QStringLiteral("RPTVendors"), QStringLiteral("Vendors - Browse"), &vendors,
                             QStringLiteral("Vendors"), vendorsQueryFields(), 1, -1},
                            QStringLiteral("RPTVendors"),
                            QStringLiteral("ven:"),
                            &vendorsDef,
                            contactFields(true),
                            40,
                            42,
                            QPoint(6771, 52),
                            2344,
                            contactSorts(true),
                            {{"Vendor Name", "UPPER(ven:VendorName)"},
                             {"Primary ID", "UPPER(ven:PrimaryID)"},
                             {"Full Name", "UPPER(ven:LastName),UPPER(ven:FirstName),UPPER(ven:MI)"}}};
    return ColumnMember{{QStringLiteral("RPTCustomers"), QStringLiteral("Customers - Browse"), &customers,
                         QStringLiteral("Customers"), customersQueryFields(), 1, -1},
                        QStringLiteral("RPTCustomers"),
                        QStringLiteral("CUS:"),
                        &customersDef,
                        contactFields(false),
                        38,
                        40,
                        QPoint(6771, 52),
                        2344,
                        contactSorts(false),
                        {{"Company Name", "UPPER(CUS:Company)"},
                         {"Primary ID", "UPPER(CUS:PrimaryID)"},
                         {"Full Name", "UPPER(CUS:LastName),UPPER(CUS:FirstName),UPPER(CUS:MI)"}}};
}

// The custom Products report: RPTProductsQL's fields in the order of its own
// detail band.
QList<ColumnField> customProductFields()
{
    static const int order[] = {
        PRO::Description, PRO::Price,      PRO::PCategory, PRO::DescFile,  PRO::Cost,     PRO::PictureFile,
        PRO::LLink,       PRO::FLocalLink, PRO::FLink,     PRO::ILink,     PRO::OLink,    PRO::MFG,
        PRO::ExtendDesc,  PRO::DateFile,   PRO::SizeFile,  PRO::Own,       PRO::Tax,      PRO::TaxAmount,
        PRO::SerialN,     PRO::SRP,        PRO::SRPDate,   PRO::Store1,    PRO::PDFLink,  PRO::DLFile,
        PRO::Date1,       PRO::Shipping1,  PRO::PTBNote1,  PRO::LFLoc,     PRO::PTBRefN1, PRO::CU1,
        PRO::Store2,      PRO::Price2,     PRO::Date2,     PRO::Shipping2, PRO::PTBNote2, PRO::Iso3code1,
        PRO::Iso3code2,   PRO::Iso3code3,  PRO::PTBRefN2,  PRO::CU2,       PRO::Store3,   PRO::Price3,
        PRO::Date3,       PRO::Shipping3,  PRO::PTBNote3,  PRO::PTBRefN3,  PRO::CU3,
    };
    const QList<ColumnField> ql = productFields(true);
    QList<ColumnField> out;
    int control = 10;
    for (int field : order)
        for (const ColumnField &f : ql)
            if (f.field == field)
                out << ColumnField{f.field, control++, f.desc, f.total, f.picture, f.width};
    return out;
}

ColumnMember customMember(int which)
{
    ColumnMember m = which == 0 ? productMember(true) : contactMember(which == 1);
    m.custom = true;
    m.pageNumberAt = QPoint(6771, 52);
    static const char *const names[] = {"RPTProductsMain", "RPTVendorsMain", "RPTCustomersMain"};
    static const char *const titles[] = {"Products - Toolbar", "Vendors - Toolbar", "Customers - Toolbar"};
    m.setup.procedure = QString::fromLatin1(names[which]);
    m.setup.title = QString::fromLatin1(titles[which]);
    if (which == 0)
        m.fields = customProductFields();
    return m;
}

} // namespace

ProcedureWindow *RPTProductsMain() { return new ColumnReport(customMember(0)); }

ProcedureWindow *RPTVendorsMain() { return new ColumnReport(customMember(1)); }

ProcedureWindow *RPTCustomersMain() { return new ColumnReport(customMember(2)); }

ProcedureWindow *RPTProducts() { return new ColumnReport(productMember(false)); }

ProcedureWindow *RPTProductsQL() { return new ColumnReport(productMember(true)); }

ProcedureWindow *RPTVendors() { return new ColumnReport(contactMember(true)); }

ProcedureWindow *RPTCustomers() { return new ColumnReport(contactMember(false)); }
