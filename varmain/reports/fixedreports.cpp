// The reports with a fixed layout: the full description of a product, a
// vendor or a customer (one record per page) and the list of data paths.
#include "appkit/procedures.h"
#include "appkit/queryfields.h"
#include "columnreports.h"
#include "dictionary/dictionary.h"
#include "reportlayout.h"
#include "reportrun.h"
#include "reports.h"
#include "runtime/daynumber.h"

namespace {

using Field = int;

// A report whose layout is built once before the run; `detail` is printed
// for every record.
class FixedReport : public ReportRun
{
public:
    // The band number given here must be the one buildLayout gives its Detail band: 10 for
    // products, 5 for vendors and customers, 6 for paths. printRecord prints only that band.
    FixedReport(const ReportSetup &setup, int detailBand)
        : ReportRun(setup)
        , m_detail(detailBand)
    { }

protected:
    // Each record prints just the detail band. The header and footer bands are added in
    // buildLayout but never printed from here.
    Result<> printRecord(Report &report) override { return report.print(m_detail); }

    // Returns a lambda, not a value, so the text is read from current() each time the layout
    // evaluates it while printing. That makes every record show its own fields even though the
    // layout is built only once. The lambda keeps this, so it is only valid while this report
    // exists.
    ReportVariable field(int f) const
    {
        return [this, f] { return current().text(f); };
    }
    // Like field(), the memo is read from the current record at print time, not when the layout is
    // built.
    ReportVariable memoText() const
    {
        return [this] { return current().memo(); };
    }
    // The query description is also fetched at print time, so the header shows whatever
    // queryDescription() returns when each page is drawn.
    ReportVariable query() const
    {
        return [this] { return queryDescription(); };
    }
    // Stamps: the moment the report was opened, the same on every page.
    ReportVariable openedDate() const
    {
        // Sends the stored day number as decimal text; the "@d17" picture on the value it feeds is
        // what shapes how it is shown. It reads m_openedDate, which stays 0 until reportOpened has
        // run.
        return [this] { return QString::number(m_openedDate); };
    }
    // Same as openedDate, but for the clock value taken in reportOpened; its value carries the
    // "@t7" picture.
    ReportVariable openedTime() const
    {
        return [this] { return QString::number(m_openedTime); };
    }
    // Runs when the report opens, so the stamps are taken once per run. That is why every page
    // carries the same date and time, and not the moment each page is drawn.
    void reportOpened(Report &report) override
    {
        // The layouts are made for Letter: on a paper narrower or lower than
        // that, each page is drawn smaller, so it keeps its margins.
        report.setDesignSheet(ReportPaper::size(ReportPaper::Letter));
        // Both stamps are read back by the openedDate and openedTime lambdas. Taking them here,
        // and not inside those lambdas, keeps the page headers identical.
        m_openedDate = DayNumber::today();
        m_openedTime = TimeNumber::clock();
    }

private:
    // Band number of the Detail band, checked only by printRecord.
    int m_detail;
    // Day and clock numbers from reportOpened; 0 until then.
    int m_openedDate = 0;
    int m_openedTime = 0;
};

// --- products ----------------------------------------------------------------------------------

class FullDescProduct : public FixedReport
{
public:
    // The setup names the procedure and title and gives a lambda that yields the products file
    // access. It also passes "Products", the product query fields, 5 and the description key. The
    // detail band is 10, matching the addBand call in buildLayout.
    FullDescProduct()
        : FixedReport({QStringLiteral("RPTFullDescProduct"), QStringLiteral("Full Description Product"),
                       [] { return static_cast<FileAccess *>(ProductsAccess); }, QStringLiteral("Products"),
                       productsReportQueryFields(), 5, PRO::KEYDESCRIPTION},
                      10)
    { }

protected:
    // Adds three bands in this order: header 1, detail 10 and footer 2. Every label and value is
    // placed on the band wrapped by the BandLayout it is called on.
    void buildLayout(Report &r) override
    {
        r.setBody(QRect(500, 1000, 7500, 9698));
        // The header shows the current product's description, the query text, the opening stamps
        // and the page number. Because its values are lambdas, the description follows the record
        // on each page.
        BandLayout h(r, addBand(r, 1, BandKind::PageHeader, QRect(500, 250, 7500, 781)));
        h.label(479, 104, QStringLiteral("Product - "), 813, 219, 12);
        h.value(1365, 104, 3333, 167, QStringLiteral("@s35"), field(PRO::Description), 12);
        h.label(1365, 313, QStringLiteral("Query - "));
        h.value(1948, 323, 4479, 208, QStringLiteral("@s60"), query());
        h.label(1365, 542, QStringLiteral("Date"));
        h.value(1802, 542, 0, 0, QStringLiteral("@d17"), openedDate(), 10, 9);
        h.label(3063, 542, QStringLiteral("Time"));
        h.value(3500, 542, 0, 0, QStringLiteral("@t7"), openedTime(), 10, 5);
        h.label(4938, 542, QStringLiteral("Page"));
        h.pageNumber(5417, 542, 0, 0, QStringLiteral("@n3"), 6);

        // Band 10 is the one printRecord prints for every product. It must keep the number passed
        // to the FixedReport constructor.
        BandLayout d(r, addBand(r, 10, BandKind::Detail, QRect(0, 0, 7500, 8448)));
        d.label(104, 63, QStringLiteral("Extended Description"), 1469, 208);
        d.value(1656, 52, 4708, 167, QStringLiteral("@s60"), field(PRO::ExtendDesc));
        d.label(104, 260, QStringLiteral("MFG"));
        d.value(1656, 229, 3208, 208, QStringLiteral("@s40"), field(PRO::MFG));
        d.label(104, 448, QStringLiteral("Category"));
        d.value(1656, 448, 3292, 208, QStringLiteral("@s40"), field(PRO::PCategory));
        d.line(73, 667, 5896);
        d.label(83, 708, QStringLiteral("Place To Buy"));
        d.label(1563, 708, QStringLiteral("C/U"));
        d.label(83, 938, QStringLiteral("Price"));
        d.label(698, 938, QStringLiteral("Currency Code"));
        d.label(1906, 938, QStringLiteral("Date"));
        d.label(83, 1156, QStringLiteral("Note"));
        d.label(83, 1375, QStringLiteral("Reference#"));
        d.label(1031, 1375, QStringLiteral("Shipping"));
        d.label(4010, 708, QStringLiteral("Product Image File"));
        d.label(4010, 938, QStringLiteral("Local Link"));
        d.label(4010, 1156, QStringLiteral("Internet Link"));
        d.label(4010, 1375, QStringLiteral("Internet Order Link"));
        d.label(5479, 1375, QStringLiteral("PDF Link"));
        d.line(73, 1604, 5896);

        // One quote column: the x of its group box, its caption, the eight product fields it shows
        // and the rectangle for each one. The rectangles are given in detail-band positions and
        // are handed to value unchanged by the at lambda.
        struct Quote
        {
            int box;
            const char *caption;
            Field store, cu, price, iso, date, note, ref, ship;
            QRect storeAt, cuAt, priceAt, isoAt, dateAt, noteAt, refAt, shipAt;
        };
        // Three columns side by side, each shifted right by about 2450 units. For example, the
        // store value sits at x 104, 2552 and 5042. Several rectangles have width and height 0,
        // and these zeros pass through to value exactly as the other zero-sized values in this
        // layout do.
        const Quote quotes[] = {
            {63,
             "Quote 1",
             PRO::Store1,
             PRO::CU1,
             PRO::Price,
             PRO::Iso3code1,
             PRO::Date1,
             PRO::PTBNote1,
             PRO::PTBRefN1,
             PRO::Shipping1,
             {104, 1813, 2052, 208},
             {2219, 1813, 135, 208},
             {83, 2010, 0, 0},
             {1271, 2010, 0, 0},
             {1583, 2010, 0, 0},
             {104, 2219, 2094, 208},
             {104, 2427, 1469, 208},
             {1667, 2427, 667, 208}},
            {2521,
             "Quote 2",
             PRO::Store2,
             PRO::CU2,
             PRO::Price2,
             PRO::Iso3code2,
             PRO::Date2,
             PRO::PTBNote2,
             PRO::PTBRefN2,
             PRO::Shipping2,
             {2552, 1813, 2052, 208},
             {4625, 1813, 135, 208},
             {2583, 2010, 1021, 208},
             {3719, 2010, 0, 0},
             {4042, 2010, 0, 0},
             {2552, 2219, 2094, 208},
             {2552, 2427, 1469, 208},
             {4115, 2427, 646, 208}},
            {4990,
             "Quote 3",
             PRO::Store3,
             PRO::CU3,
             PRO::Price3,
             PRO::Iso3code3,
             PRO::Date3,
             PRO::PTBNote3,
             PRO::PTBRefN3,
             PRO::Shipping3,
             {5042, 1813, 2052, 208},
             {7135, 1813, 135, 208},
             {5031, 2010, 1052, 208},
             {6208, 2010, 0, 0},
             {6510, 2010, 0, 0},
             {5042, 2219, 2052, 208},
             {5042, 2427, 1469, 208},
             {6552, 2427, 0, 0}},
        };
        // Unpacks a rectangle into value's x, y, width and height, and wraps the field number in a
        // print-time lambda. For example, {104, 1813, 2052, 208} becomes value(104, 1813, 2052,
        // 208, picture, field(f)).
        auto at = [&](const QRect &p, const QString &picture, Field f) {
            d.value(p.x(), p.y(), p.width(), p.height(), picture, field(f));
        };
        // For each quote it draws a captioned box at the quote's x, with fixed y 1635, width 2323
        // and height 1042. It then places the eight values with the same pictures in every column,
        // so only the fields and positions differ between quotes.
        for (const Quote &q : quotes) {
            d.box(q.box, 1635, 2323, 1042, QString::fromLatin1(q.caption));
            at(q.storeAt, QStringLiteral("@s40"), q.store);
            at(q.cuAt, QStringLiteral("@s1"), q.cu);
            at(q.priceAt, QStringLiteral("@n14.2B"), q.price);
            at(q.isoAt, QStringLiteral("@s3"), q.iso);
            at(q.dateAt, QStringLiteral("@d17B"), q.date);
            at(q.noteAt, QStringLiteral("@s40"), q.note);
            at(q.refAt, QStringLiteral("@s20"), q.ref);
            at(q.shipAt, QStringLiteral("@n9.2B"), q.ship);
        }
        // The five links run across the full 7250-unit width. Their pictures give up to 99 or 120
        // characters.
        d.value(63, 2708, 7250, 208, QStringLiteral("@s99"), field(PRO::PictureFile));
        d.value(63, 2917, 7250, 208, QStringLiteral("@s120"), field(PRO::LLink));
        d.value(63, 3125, 7250, 208, QStringLiteral("@s120"), field(PRO::ILink));
        d.value(63, 3323, 7250, 208, QStringLiteral("@s120"), field(PRO::OLink));
        d.value(63, 3521, 7250, 208, QStringLiteral("@s120"), field(PRO::PDFLink));
        d.line(73, 3750, 6625);
        d.label(156, 3823, QStringLiteral("Own"));
        d.value(656, 3823, 0, 0, QStringLiteral("@s1"), field(PRO::Own));
        d.label(958, 3813, QStringLiteral("Serial Number"));
        d.value(2031, 3823, 0, 0, QStringLiteral("@s20"), field(PRO::SerialN));
        d.label(3906, 3823, QStringLiteral("Tax"));
        d.value(4396, 3823, 0, 0, QStringLiteral("@s1"), field(PRO::Tax));
        d.label(4823, 3823, QStringLiteral("Tax Amount"));
        d.value(5781, 3823, 833, 208, QStringLiteral("@n11.2B"), field(PRO::TaxAmount));
        d.label(156, 4135, QStringLiteral("Cost"));
        d.value(594, 4135, 0, 0, QStringLiteral("@n14.2B"), field(PRO::Cost));
        d.label(1906, 4135, QStringLiteral("Suggested Retail Price"));
        d.value(3531, 4135, 1094, 208, QStringLiteral("@n14.2B"), field(PRO::SRP));
        d.label(4823, 4135, QStringLiteral("SRP Date"));
        d.value(5635, 4135, 0, 0, QStringLiteral("@d17B"), field(PRO::SRPDate));
        d.line(94, 4385, 6625);
        d.label(63, 4448, QStringLiteral("DL File Description"));
        d.value(1490, 4448, 3021, 208, QStringLiteral("@s40"), field(PRO::DescFile));
        d.label(4573, 4448, QStringLiteral("Size of File"));
        d.value(5375, 4448, 0, 0, QStringLiteral("@n10B"), field(PRO::SizeFile));
        d.label(63, 4667, QStringLiteral("Date of File"));
        d.value(885, 4667, 0, 0, QStringLiteral("@d17B"), field(PRO::DateFile));
        d.label(1719, 4667, QStringLiteral("Downloaded - "));
        d.value(2760, 4667, 0, 0, QStringLiteral("@s1"), field(PRO::DLFile));
        d.label(2969, 4667, QStringLiteral("Local -"));
        d.value(3552, 4667, 0, 0, QStringLiteral("@s1"), field(PRO::LFLoc));
        d.label(3927, 4667, QStringLiteral("Web DL Location Link"));
        d.label(5698, 4667, QStringLiteral("Local File Location"));
        d.value(63, 4885, 7250, 208, QStringLiteral("@s120"), field(PRO::FLink));
        d.value(63, 5104, 7250, 208, QStringLiteral("@s120"), field(PRO::FLocalLink));
        d.line(94, 5323, 6625);
        // A memo longer than its box goes on below it and then on pages of
        // the same product: the full description leaves nothing out.
        d.memo(94, 5385, 7313, 3010, memoText())->runOn = true;

        // The footer band is added with no content. Only its rectangle reserves the space at the
        // foot of the page.
        addBand(r, 2, BandKind::PageFooter, QRect(500, 9552, 7500, 219));
    }
};

// --- vendors and customers ---------------------------------------------------------------------

// The fields of the contact layout, which vendors and customers share.
struct ContactFields
{
    // Field numbers in declaration order. Callers fill them with a positional brace list, so
    // reordering these members would silently swap which field each box shows.
    Field name, lastName, firstName, mi, primaryId, category, date, accountNum, address1, address2, city, state, zip,
        phone, ext, phoneType, phone2, ext2, phoneType2, lLink, eLink, iLink, postal, region, stateInt, country,
        phoneInt1, phoneInt2;
    // Left at -1 when a brace list stops before them, as the customers list does. They are only
    // passed to field() when the report is built for vendors.
    Field mfg = -1, ptb = -1; // vendors only
};

// A single layout for both vendors and customers. The ContactFields picks each file's field
// numbers, and the vendor flag switches the header caption and the MFG and Place To Buy values.
class FullDescContact : public FixedReport
{
public:
    // The detail band is 5, which buildLayout must also use for its Detail band.
    FullDescContact(const ReportSetup &setup, const ContactFields &f, bool vendor)
        : FixedReport(setup, 5)
        , m_f(f)
        , m_vendor(vendor)
    { }

protected:
    // The header, detail and footer bands are numbered 1, 5 and 2, the same plan as the product
    // report but 7000 wide.
    void buildLayout(Report &r) override
    {
        const ContactFields &f = m_f;
        r.setBody(QRect(500, 1000, 7000, 9698));
        BandLayout h(r, addBand(r, 1, BandKind::PageHeader, QRect(500, 250, 7000, 781)));
        // Vendors get a shorter caption, so the name value starts further left and shows up to 35
        // characters. Customers get "Company Name - " and 30 characters.
        if (m_vendor) {
            h.label(271, 104, QStringLiteral("Vendor - "), 750, 219, 12);
            h.value(1104, 115, 3573, 167, QStringLiteral("@s35"), field(f.name), 12);
        } else {
            h.label(271, 104, QStringLiteral("Company Name - "), 1469, 219, 12);
            h.value(1833, 115, 3052, 167, QStringLiteral("@s30"), field(f.name), 12);
        }
        h.label(1365, 313, QStringLiteral("Query - "));
        h.value(1948, 323, 4479, 208, QStringLiteral("@s60"), query());
        h.label(4938, 542, QStringLiteral("Page"));
        h.pageNumber(5417, 542, 0, 0, QStringLiteral("@n3"), 6);

        // Band 5 matches the number passed to FixedReport, so printRecord prints this band for
        // every vendor or customer.
        BandLayout d(r, addBand(r, 5, BandKind::Detail, QRect(0, 0, 7000, 8500)));
        // Derives the height from the width: a nonzero width gets height 208, and width 0 sends 0
        // for both. For example, v(1135, 323, 1917, …) places the value at 1135,323 with size
        // 1917×208, while v(3167, 323, 0, …) sends 0×0.
        auto v = [&](int x, int y, int w, const QString &picture, Field fl) {
            d.value(x, y, w, w ? 208 : 0, picture, field(fl));
        };
        d.box(229, 115, 6500, 1281, QStringLiteral("Primary"));
        d.label(427, 323, QStringLiteral("Contact"));
        v(1135, 323, 1917, QStringLiteral("@s25"), f.lastName);
        v(3167, 323, 0, QStringLiteral("@s20"), f.firstName);
        v(4854, 323, 0, QStringLiteral("@s1"), f.mi);
        d.label(427, 573, QStringLiteral("Primary ID"));
        d.label(3615, 573, QStringLiteral("Category"));
        v(427, 813, 2990, QStringLiteral("@s40"), f.primaryId);
        v(3615, 813, 2948, QStringLiteral("@s40"), f.category);
        d.label(427, 1094, QStringLiteral("Date"));
        v(948, 1094, 0, QStringLiteral("@d17B"), f.date);
        d.label(2146, 1094, QStringLiteral("Account#"));
        v(2927, 1094, 0, QStringLiteral("@s20"), f.accountNum);
        // Only here are mfg and ptb read, so a customer's -1 values never reach field().
        if (m_vendor) {
            d.label(4573, 1094, QStringLiteral("MFG"));
            v(5010, 1094, 0, QStringLiteral("@s1"), f.mfg);
            d.label(5292, 1094, QStringLiteral("Place To Buy"));
            v(6313, 1094, 0, QStringLiteral("@s1"), f.ptb);
        }
        d.box(229, 1531, 5583, 1104, QStringLiteral("Address"));
        d.label(417, 1740, QStringLiteral("1st Line"));
        v(1115, 1740, 2615, QStringLiteral("@s35"), f.address1);
        d.label(417, 2021, QStringLiteral("2nd Line"));
        v(1115, 2021, 2625, QStringLiteral("@s35"), f.address2);
        d.label(417, 2323, QStringLiteral("City"));
        v(1115, 2323, 1969, QStringLiteral("@s25"), f.city);
        d.label(3219, 2323, QStringLiteral("State"));
        v(3771, 2323, 0, QStringLiteral("@s2"), f.state);
        d.label(4167, 2323, QStringLiteral("ZipCode"));
        v(4896, 2323, 833, QStringLiteral("@s10"), f.zip);
        d.box(240, 2781, 6146, 698, QStringLiteral("Phone"));
        d.label(1927, 2927, QStringLiteral("Ext"));
        d.label(2531, 2927, QStringLiteral("PH Type"));
        d.label(375, 3146, QStringLiteral("1st"));
        // The phone and extension use pattern pictures, with a different one for each field. The
        // phone type is plain text up to 8 characters.
        v(771, 3146, 0, QStringLiteral("@P(###) ###-####PB"), f.phone);
        v(1938, 3146, 0, QStringLiteral("@P<<<#PB"), f.ext);
        v(2531, 3146, 0, QStringLiteral("@s8"), f.phoneType);
        d.label(3656, 3135, QStringLiteral("2nd"));
        v(4083, 3135, 0, QStringLiteral("@P(###) ###-####PB"), f.phone2);
        v(5167, 3135, 0, QStringLiteral("@P<<<#PB"), f.ext2);
        v(5646, 3135, 0, QStringLiteral("@s8"), f.phoneType2);
        d.box(229, 3656, 6573, 1156, QStringLiteral("Links - Local and Internet"));
        d.label(271, 3833, QStringLiteral("Local  |  Email  |   Internet"));
        v(271, 4052, 6469, QStringLiteral("@s120"), f.lLink);
        v(271, 4281, 6469, QStringLiteral("@s99"), f.eLink);
        v(271, 4510, 6469, QStringLiteral("@s120"), f.iLink);
        d.box(229, 5021, 6646, 1688, QStringLiteral("International Address and Phone"));
        d.label(271, 5260, QStringLiteral("Postal Code"));
        v(1198, 5260, 1188, QStringLiteral("@s15"), f.postal);
        d.label(2646, 5260, QStringLiteral("Region"));
        v(3302, 5260, 2948, QStringLiteral("@s40"), f.region);
        d.label(271, 5490, QStringLiteral("State - International Use"));
        v(271, 5719, 3000, QStringLiteral("@s40"), f.stateInt);
        d.label(271, 5948, QStringLiteral("Country"));
        v(271, 6177, 3344, QStringLiteral("@s45"), f.country);
        d.label(271, 6406, QStringLiteral("Phone 1"));
        v(875, 6406, 0, QStringLiteral("@s30"), f.phoneInt1);
        d.label(3198, 6406, QStringLiteral("Phone 2"));
        v(3854, 6406, 0, QStringLiteral("@s30"), f.phoneInt2);
        // Unlike the product report, the memo here does not set runOn.
        d.memo(229, 6875, 6677, 1552, memoText());

        // The footer band again carries no content.
        addBand(r, 2, BandKind::PageFooter, QRect(500, 9550, 7000, 219));
    }

private:
    // Held by value, so the field numbers come from the ContactFields passed in.
    ContactFields m_f;
    // Chosen by the factory functions: true for vendors, false for customers.
    bool m_vendor;
};

// --- paths -------------------------------------------------------------------------------------

// Reads Paths through its own record: the record that carries the data path
// is never touched.
class PathsReport : public FixedReport
{
public:
    // The setup gives the paths file access and passes empty strings where the other reports give
    // a file name and query fields. It also passes 1 and the description key. The detail band is
    // 6.
    PathsReport()
        : FixedReport({QStringLiteral("RPTPaths"), QStringLiteral("Paths"),
                       [] { return static_cast<FileAccess *>(PathsAccess); }, QString(), QString(), 1,
                       PAT::BY_DESCRIPTION},
                      6)
    { }

protected:
    // The bands are header 1, detail 6 and footer 3. The footer here holds the page number, which
    // the other reports put in the header.
    void buildLayout(Report &r) override
    {
        r.setBody(QRect(1000, 1540, 6000, 7458));
        BandLayout h(r, addBand(r, 1, BandKind::PageHeader, QRect(1000, 500, 6000, 740)));
        h.box(42, 94, 1844, 552);
        h.label(83, 156, QStringLiteral("Path Description"), 1469, 167);
        h.label(83, 375, QStringLiteral("Path"), 365, 208);
        h.label(2167, 94, QStringLiteral("Report Date:"));
        h.value(3167, 94, 0, 0, QStringLiteral("@d17"), openedDate(), 10, 2);
        h.label(2167, 375, QStringLiteral("Report Time:"));
        h.value(3167, 375, 0, 0, QStringLiteral("@t7"), openedTime(), 10, 5);
        // Band 6 is printed once per path and shows its description and its full name, up to 255
        // characters.
        BandLayout d(r, addBand(r, 6, BandKind::Detail, QRect(0, 0, 6000, 552)));
        d.value(63, 73, 3000, 167, QStringLiteral("@s40"), field(PAT::PathDesc));
        d.value(63, 302, 5833, 167, QStringLiteral("@s255"), field(PAT::PathName));
        BandLayout f(r, addBand(r, 3, BandKind::PageFooter, QRect(1000, 9000, 6000, 219)));
        // The page number has its label inside the picture, "Page <<<#", where the other reports
        // place a separate "Page" label.
        f.pageNumber(5250, 30, 700, 135, QStringLiteral("@pPage <<<#p"), 0, 8);
    }
};

// Builds the setup for either contact report from the flag. Vendors get the vendors access,
// "Vendors", the vendor query fields and the vendor-name key. Customers get the customer
// equivalents keyed by company. The procedure name and title come from the caller.
ReportSetup contactSetup(bool vendor, const QString &procedure, const QString &title)
{
    if (vendor)
        return {procedure,
                title,
                [] { return static_cast<FileAccess *>(VendorsAccess); },
                QStringLiteral("Vendors"),
                vendorsQueryFields(),
                5,
                VEN::KEYVENDORNAME};
    return {procedure,
            title,
            [] { return static_cast<FileAccess *>(CustomersAccess); },
            QStringLiteral("Customers"),
            customersQueryFields(),
            5,
            CUS::KEYCOMPANY};
}

} // namespace

// Each call builds a new report window. Its layout is only built later, through buildLayout.
ProcedureWindow *RPTFullDescProduct() { return new FullDescProduct; }

// Lists all 30 members in ContactFields order, ending with MFG and PTB, which only vendors have.
ProcedureWindow *RPTFullDescVendors()
{
    ContactFields f{VEN::VendorName, VEN::LastName,   VEN::FirstName, VEN::MI,        VEN::PrimaryID,  VEN::Category,
                    VEN::VendDate,   VEN::AccountNum, VEN::Address1,  VEN::Address2,  VEN::City,       VEN::State,
                    VEN::ZipCode,    VEN::PhoneNum,   VEN::Extension, VEN::PhoneType, VEN::PhoneNum2,  VEN::Extension2,
                    VEN::PhoneType2, VEN::LLink,      VEN::ELink,     VEN::ILink,     VEN::PostalCode, VEN::Region,
                    VEN::StateInt,   VEN::Country,    VEN::PhoneInt1, VEN::PhoneInt2, VEN::MFG,        VEN::PTB};
    // The flag passed to contactSetup and the one passed to FullDescContact must agree. Otherwise
    // the vendor captions and fields would be used with the customers file, or the reverse.
    return new FullDescContact(
        contactSetup(true, QStringLiteral("RPTFullDescVendors"), QStringLiteral("Vendors - Full Description")), f,
        true);
}

// Lists only the first 28 members, so mfg and ptb keep their -1 defaults. The false flag below
// stops them from ever being read.
ProcedureWindow *RPTFullDescCustomers()
{
    ContactFields f{CUS::Company,    CUS::LastName,   CUS::FirstName, CUS::MI,        CUS::PrimaryID,  CUS::Category,
                    CUS::CustDate,   CUS::AccountNum, CUS::Address1,  CUS::Address2,  CUS::City,       CUS::State,
                    CUS::ZipCode,    CUS::PhoneNum,   CUS::Extension, CUS::PhoneType, CUS::PhoneNum2,  CUS::Extension2,
                    CUS::PhoneType2, CUS::LLink,      CUS::ELink,     CUS::ILink,     CUS::PostalCode, CUS::Region,
                    CUS::StateInt,   CUS::Country,    CUS::PhoneInt1, CUS::PhoneInt2};
    return new FullDescContact(
        contactSetup(false, QStringLiteral("RPTFullDescCustomers"), QStringLiteral("Customers - Full Description")), f,
        false);
}

// Each call creates a new paths report.
ProcedureWindow *RPTPaths() { return new PathsReport; }

// Registers each report factory under the same name as its function. The fixed reports are defined
// in this file and the column and custom reports are declared in columnreports.h.
void registerReportProcedures()
{
    // With no preview manager none of the eleven procedures is registered, so no report can be
    // called by name.
    if (!reportPreviewManager())
        return;
    registerProcedure(QStringLiteral("RPTFullDescProduct"), &RPTFullDescProduct);
    registerProcedure(QStringLiteral("RPTFullDescVendors"), &RPTFullDescVendors);
    registerProcedure(QStringLiteral("RPTFullDescCustomers"), &RPTFullDescCustomers);
    registerProcedure(QStringLiteral("RPTPaths"), &RPTPaths);
    registerProcedure(QStringLiteral("RPTProducts"), &RPTProducts);
    registerProcedure(QStringLiteral("RPTProductsQL"), &RPTProductsQL);
    registerProcedure(QStringLiteral("RPTVendors"), &RPTVendors);
    registerProcedure(QStringLiteral("RPTCustomers"), &RPTCustomers);
    registerProcedure(QStringLiteral("RPTProductsMain"), &RPTProductsMain);
    registerProcedure(QStringLiteral("RPTVendorsMain"), &RPTVendorsMain);
    registerProcedure(QStringLiteral("RPTCustomersMain"), &RPTCustomersMain);
}
