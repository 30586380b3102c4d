#include "queryfields.h"

#include "querykit/querykit.h"

#include <initializer_list>

namespace {

struct FieldDef
{
    const char *description;
    const char *name;
    const char *picture;
    int length;
    int dataType; // 1 text, 2 number or date
};

// Phone types are chosen from a drop list; every other field is an entry.
const QString phoneTypes = QStringLiteral("Home|Work|Cellular|Pager|Fax|Other");

QString definition(std::initializer_list<FieldDef> fields)
{
    QString out;
    for (const FieldDef &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        const bool dropList = name.endsWith(QLatin1String(":PhoneType"), Qt::CaseInsensitive)
                              || name.endsWith(QLatin1String(":PhoneType2"), Qt::CaseInsensitive);
        const QStringList texts{QString::fromLatin1(f.description),
                                QStringLiteral("0"),
                                name,
                                QString::fromLatin1(f.picture),
                                QString::number(f.length),
                                QString::number(f.dataType),
                                dropList ? QStringLiteral("3") : QStringLiteral("1"),
                                QString(),
                                dropList ? phoneTypes : QString()};
        for (const QString &t : texts)
            out += t + KVQW_TEXTEND;
        out += KVQW_RECORDEND;
    }
    return out;
}

} // namespace

const QString &productsQueryFields()
{
    static const QString s = definition({
        {"Description - Product Name", "PRO:Description", "@s35", 35, 1},
        {"Price 1", "PRO:Price", "@n14.2B", 10, 2},
        {"Currency Code - Price 1", "PRO:Iso3code1", "@s3", 3, 1},
        {"Category - Product", "PRO:PCategory", "@s40", 40, 1},
        {"Cost", "PRO:Cost", "@n14.2B", 10, 2},
        {"Local Link", "PRO:LLink", "@s120", 120, 1},
        {"Internet Link", "PRO:ILink", "@s120", 120, 1},
        {"Internet Order Link", "PRO:OLink", "@s120", 120, 1},
        {"File Download Link", "PRO:FLink", "@s120", 120, 1},
        {"Local Files Link", "PRO:FLocalLink", "@s120", 120, 1},
        {"PDF Link", "PRO:PDFLink", "@s120", 120, 1},
        {"Description of File", "PRO:DescFile", "@s40", 40, 1},
        {"Size of File", "PRO:SizeFile", "@n10B", 8, 2},
        {"Date of File", "PRO:DateFile", "@d17B", 4, 2},
        {"Downloaded Checkbox", "PRO:DLFile", "@s1", 1, 1},
        {"Local File Install Checkbox", "PRO:LFLoc", "@s1", 1, 1},
        {"Manufacturer", "PRO:MFG", "@s40", 40, 1},
        {"Extended Description", "PRO:ExtendDesc", "@s60", 60, 1},
        {"Own", "PRO:Own", "@s1", 1, 1},
        {"Tax", "PRO:Tax", "@s1", 1, 1},
        {"Tax Amount", "PRO:TaxAmount", "@n11.2B", 8, 2},
        {"Serial Number", "PRO:SerialN", "@s20", 20, 1},
        {"Suggested Retail Price", "PRO:SRP", "@n14.2B", 10, 2},
        {"Date - Suggested Retail Price", "PRO:SRPDate", "@d17B", 4, 2},
        {"Place To Buy 1", "PRO:Store1", "@s40", 40, 1},
        {"Date - Place to Buy 1 Price", "PRO:Date1", "@d17B", 4, 2},
        {"Shipping Price 1", "PRO:Shipping1", "@n9.2B", 6, 2},
        {"Note 1 - Place To Buy", "PRO:PTBNote1", "@s40", 40, 1},
        {"Reference Number 1 - Place To Buy", "PRO:PTBRefN1", "@s20", 20, 1},
        {"Place To Buy 2", "PRO:Store2", "@s40", 40, 1},
        {"Price 2", "PRO:Price2", "@n14.2B", 10, 2},
        {"Currency Code - Price 2", "PRO:Iso3code2", "@s3", 3, 1},
        {"Date - Place to Buy 2 Price", "PRO:Date2", "@d17B", 4, 2},
        {"Shipping Price 2", "PRO:Shipping2", "@n9.2B", 6, 2},
        {"Note 2 - Place To Buy", "PRO:PTBNote2", "@s40", 40, 1},
        {"Reference Number 2 - Place To Buy", "PRO:PTBRefN2", "@s20", 20, 1},
        {"Place To Buy 3", "PRO:Store3", "@s40", 40, 1},
        {"Price 3", "PRO:Price3", "@n14.2B", 10, 2},
        {"Currency Code - Price 3", "PRO:Iso3code3", "@s3", 3, 1},
        {"Date - Place to Buy 3 Price", "PRO:Date3", "@d17B", 4, 2},
        {"Shipping Price 3", "PRO:Shipping3", "@n9.2B", 6, 2},
        {"Note 3 - Place To Buy", "PRO:PTBNote3", "@s40", 40, 1},
        {"Reference Number 3 - Place To Buy", "PRO:PTBRefN3", "@s20", 20, 1},
        {"Memo", "PRO:Memo", "@s255", 2000, 1},
        {"Competitive/Upgrade 1", "PRO:CU1", "@s1", 1, 1},
        {"Competitive/Upgrade 2", "PRO:CU2", "@s1", 1, 1},
        {"Competitive/Upgrade 3", "PRO:CU3", "@s1", 1, 1},
        {"Product Image File", "PRO:PictureFile", "@s120", 120, 1},
    });
    return s;
}

const QString &customersQueryFields()
{
    static const QString s = definition({
        {"Company Name - Customer", "CUS:Company", "@s30", 30, 1},
        {"Primary Identification or Association", "CUS:PrimaryID", "@s40", 40, 1},
        {"Last Name", "CUS:LastName", "@s25", 25, 1},
        {"First Name", "CUS:FirstName", "@s20", 20, 1},
        {"Middle Initial", "CUS:MI", "@s1", 1, 1},
        {"Address - 1st Line", "CUS:Address1", "@s35", 35, 1},
        {"Address - 2nd Line", "CUS:Address2", "@s35", 35, 1},
        {"City", "CUS:City", "@s25", 25, 1},
        {"State", "CUS:State", "@s2", 2, 1},
        {"ZipCode", "CUS:ZipCode", "@K#####|-####KB", 10, 1},
        {"Account Number", "CUS:AccountNum", "@s20", 20, 1},
        {"Email Link", "CUS:ELink", "@s99", 99, 1},
        {"Customer Date", "CUS:CustDate", "@d17B", 4, 2},
        {"Category", "CUS:Category", "@s40", 40, 1},
        {"Phone Number", "CUS:PhoneNum", "@P(###) ###-####PB", 10, 1},
        {"Phone Extension", "CUS:Extension", "@P<<<#PB", 4, 1},
        {"Phone Type", "CUS:PhoneType", "@s8", 8, 1},
        {"Phone Number 2", "CUS:PhoneNum2", "@P(###) ###-####PB", 10, 1},
        {"Phone Extension 2", "CUS:Extension2", "@P<<<#PB", 4, 1},
        {"Phone Type 2", "CUS:PhoneType2", "@s8", 8, 1},
        {"Local Browser Link", "CUS:LLink", "@s120", 120, 1},
        {"Internet Link", "CUS:ILink", "@s120", 120, 1},
        {"Postal Code", "CUS:PostalCode", "@s15", 15, 1},
        {"Region", "CUS:Region", "@s40", 40, 1},
        {"State - International Use", "CUS:StateInt", "@s40", 40, 1},
        {"Phone International 1", "CUS:PhoneInt1", "@s30", 30, 1},
        {"Phone International 2", "CUS:PhoneInt2", "@s30", 30, 1},
        {"Country", "CUS:Country", "@s45", 45, 1},
        {"Memo or Notes", "CUS:Memo", "@s255", 2000, 1},
    });
    return s;
}

const QString &vendorsQueryFields()
{
    static const QString s = definition({
        {"Company Name", "ven:VendorName", "@s35", 35, 1},
        {"Primary Association", "ven:PrimaryID", "@s40", 40, 1},
        {"Last Name", "ven:LastName", "@s25", 25, 1},
        {"FirstName", "ven:FirstName", "@s20", 20, 1},
        {"Middle Initial", "ven:MI", "@s1", 1, 1},
        {"Address 1", "ven:Address1", "@s35", 35, 1},
        {"Address 2", "ven:Address2", "@s35", 35, 1},
        {"City", "ven:City", "@s25", 25, 1},
        {"State", "ven:State", "@s2", 2, 1},
        {"ZipCode", "ven:ZipCode", "@s10", 10, 1},
        {"Account Number", "ven:AccountNum", "@s20", 20, 1},
        {"Email Link", "ven:ELink", "@s99", 99, 1},
        {"Vendor Date", "ven:VendDate", "@d17B", 4, 2},
        {"Category", "ven:Category", "@s40", 40, 1},
        {"Phone Number", "ven:PhoneNum", "@P(###) ###-####PB", 10, 1},
        {"Phone Extension", "ven:Extension", "@P<<<#PB", 4, 1},
        {"Phone Type", "ven:PhoneType", "@s8", 8, 1},
        {"Phone Number 2", "ven:PhoneNum2", "@P(###) ###-####PB", 10, 1},
        {"Phone Extension 2", "ven:Extension2", "@P<<<#PB", 4, 1},
        {"Phone Type 2", "ven:PhoneType2", "@s8", 8, 1},
        {"Local Link", "ven:LLink", "@s120", 120, 1},
        {"Internet Link", "ven:ILink", "@s120", 120, 1},
        {"MFG Checkbox", "ven:MFG", "@s1", 1, 1},
        {"Place To Buy Checkbox", "ven:PTB", "@s1", 1, 1},
        {"Postal Code", "ven:PostalCode", "@s15", 15, 1},
        {"Region", "ven:Region", "@s40", 40, 1},
        {"State - International Use", "ven:StateInt", "@s40", 40, 1},
        {"Phone International 1", "ven:PhoneInt1", "@s30", 30, 1},
        {"Phone International 2", "ven:PhoneInt2", "@s30", 30, 1},
        {"Country", "ven:Country", "@s45", 45, 1},
        {"Memo or Notes", "ven:Memo", "@s255", 2000, 1},
    });
    return s;
}

const QString &productsReportQueryFields()
{
    static const QString s = definition({
        {"Description - Product Name", "PRO:Description", "@s35", 35, 1},
        {"Price 1", "PRO:Price", "@n14.2B", 10, 2},
        {"Currency Code - Price 1", "PRO:Iso3code1", "@s3", 3, 1},
        {"Category - Product", "PRO:PCategory", "@s40", 40, 1},
        {"Cost", "PRO:Cost", "@n14.2B", 10, 2},
        {"Path of graphic file", "PRO:PictureFile", "@s120", 120, 1},
        {"Local Link", "PRO:LLink", "@s120", 120, 1},
        {"Internet Link", "PRO:ILink", "@s120", 120, 1},
        {"Internet Order Link", "PRO:OLink", "@s120", 120, 1},
        {"File Download Link", "PRO:FLink", "@s120", 120, 1},
        {"Local Files Link", "PRO:FLocalLink", "@s120", 120, 1},
        {"PDF Link", "PRO:PDFLink", "@s120", 120, 1},
        {"Description of File", "PRO:DescFile", "@s40", 40, 1},
        {"Size of File", "PRO:SizeFile", "@n10B", 8, 2},
        {"Date of File", "PRO:DateFile", "@d17B", 4, 2},
        {"Downloaded Checkbox", "PRO:DLFile", "@s1", 1, 1},
        {"Local File Install Checkbox", "PRO:LFLoc", "@s1", 1, 1},
        {"Manufacturer", "PRO:MFG", "@s40", 40, 1},
        {"Extended Description", "PRO:ExtendDesc", "@s60", 60, 1},
        {"Own", "PRO:Own", "@s1", 1, 1},
        {"Tax", "PRO:Tax", "@s1", 1, 1},
        {"Tax Amount", "PRO:TaxAmount", "@n11.2B", 8, 2},
        {"Serial Number", "PRO:SerialN", "@s20", 20, 1},
        {"Suggested Retail Price", "PRO:SRP", "@n14.2B", 10, 2},
        {"Date - Suggested Retail Price", "PRO:SRPDate", "@d17B", 4, 2},
        {"Place To Buy 1", "PRO:Store1", "@s40", 40, 1},
        {"Date - Place to Buy 1 Price", "PRO:Date1", "@d17B", 4, 2},
        {"Shipping Price 1", "PRO:Shipping1", "@n9.2B", 6, 2},
        {"Note 1 - Place To Buy", "PRO:PTBNote1", "@s40", 40, 1},
        {"Reference Number 1 - Place To Buy", "PRO:PTBRefN1", "@s20", 20, 1},
        {"CU1 - Competitive/Upgrade Pricing", "PRO:CU1", "@s1", 1, 1},
        {"Place To Buy 2", "PRO:Store2", "@s40", 40, 1},
        {"Price 2", "PRO:Price2", "@n14.2B", 10, 2},
        {"Currency Code - Price 2", "PRO:Iso3code2", "@s3", 3, 1},
        {"Date - Place to Buy 2 Price", "PRO:Date2", "@d17B", 4, 2},
        {"Shipping Price 2", "PRO:Shipping2", "@n9.2B", 6, 2},
        {"Note 2 - Place To Buy", "PRO:PTBNote2", "@s40", 40, 1},
        {"Reference Number 2 - Place To Buy", "PRO:PTBRefN2", "@s20", 20, 1},
        {"CU2 - Competitive/Upgrade Pricing", "PRO:CU2", "@s1", 1, 1},
        {"Place To Buy 3", "PRO:Store3", "@s40", 40, 1},
        {"Price 3", "PRO:Price3", "@n14.2B", 10, 2},
        {"Currency Code - Price 3", "PRO:Iso3code3", "@s3", 3, 1},
        {"Date - Place to Buy 3 Price", "PRO:Date3", "@d17B", 4, 2},
        {"Shipping Price 3", "PRO:Shipping3", "@n9.2B", 6, 2},
        {"Note 3 - Place To Buy", "PRO:PTBNote3", "@s40", 40, 1},
        {"Reference Number 3 - Place To Buy", "PRO:PTBRefN3", "@s20", 20, 1},
        {"CU3 - Competitive/Upgrade Pricing", "PRO:CU3", "@s1", 1, 1},
        {"Memo", "PRO:Memo", "@s255", 2000, 1},
    });
    return s;
}
