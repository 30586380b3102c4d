#include "importfields.h"

#include "runtime/textwidth.h"

#include <QDir>

namespace {

QList<DestFieldDef> fieldSet(const TableDef &def)
{
    QList<DestFieldDef> set;
    for (int f = 0; f < def.fields.size(); ++f) {
        const FieldDef &fd = def.fields.at(f);
        FieldClass cls = FieldClass::Text;
        if (fd.type == FieldType::Decimal)
            cls = FieldClass::Number;
        else if (fd.type == FieldType::Long || fd.type == FieldType::Date)
            cls = FieldClass::Date; // the LONG fields of the three files are day numbers
        set.append({fd.name.toUpper(), f, cls});
    }
    set.append({def.memoName.toUpper(), -1, FieldClass::Memo});
    return set;
}

ImportDestination make(ImportTarget t, const QString &name, const QString &icon, const TableDef &def)
{
    ImportDestination d{t, name, QStringLiteral("ImportASCII") + name, icon, &def, 0, fieldSet(def)};
    return d;
}

} // namespace

FileAccess *ImportDestination::access() const
{
    switch (target) {
    case ImportTarget::Products: return ProductsAccess;
    case ImportTarget::Vendors: return VendorsAccess;
    case ImportTarget::Customers: return CustomersAccess;
    }
    return nullptr;
}

QString ImportDestination::storedName() const
{
    switch (target) {
    case ImportTarget::Products: return Glo_productsfile.get();
    case ImportTarget::Vendors: return Glo_vendorsfile.get();
    case ImportTarget::Customers: return Glo_customersfile.get();
    }
    return {};
}

bool ImportDestination::listed(const Record &rec) const
{
    for (int key = 0; key < def->keys.size(); ++key)
        if (rec.inKey(key))
            return true;
    return def->keys.isEmpty();
}

QString ImportDestination::listedBy() const
{
    QStringList names;
    for (const KeyDef &key : def->keys)
        if (key.excludeBlanks)
            names << key.description;
    if (names.size() < 2)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

const ImportDestination &importDestination(ImportTarget target)
{
    static const ImportDestination products
        = make(ImportTarget::Products, QStringLiteral("Products"), QStringLiteral("product5.ico"), productsDef());
    static const ImportDestination vendors
        = make(ImportTarget::Vendors, QStringLiteral("Vendors"), QStringLiteral("vendor2.ico"), vendorsDef());
    static const ImportDestination customers
        = make(ImportTarget::Customers, QStringLiteral("Customers"), QStringLiteral("customer3.ico"), customersDef());
    switch (target) {
    case ImportTarget::Vendors: return vendors;
    case ImportTarget::Customers: return customers;
    case ImportTarget::Products: break;
    }
    return products;
}

QList<DestFieldRow> BuildDestFields(const ImportDestination &dest)
{
    QList<DestFieldRow> rows;
    for (int n = 0; n < dest.fields.size(); ++n)
        rows.append({n + 1, dest.fields.at(n).desc, 0, {}, {}});
    return rows;
}

ImportMap BuildImportMap(const QList<DestFieldRow> &rows)
{
    ImportMap map;
    for (const DestFieldRow &row : rows) {
        if (row.linkedSeq > 0)
            map.anyLinked = true;
        if (!clipped(row.override).isEmpty()) {
            map.overrideRows.append(row.seq);
        } else if (row.linkedSeq > 0) {
            if (map.columnMap.size() <= row.linkedSeq)
                map.columnMap.resize(row.linkedSeq + 1);
            map.columnMap[row.linkedSeq] = row.seq;
        }
    }
    std::sort(map.overrideRows.begin(), map.overrideRows.end());
    return map;
}

namespace {
const QString Section = QStringLiteral("IMPORTER");
}

ImportOptions ImportOptions::load(const IniFile &ini)
{
    ImportOptions o;
    o.oemToAnsi = ini.number(Section, u"DORVA_OEMtoANSI", 0) != 0;
    o.quotes = ini.number(Section, u"Glo_commas", 1) != 0;
    o.dayType = ini.value(Section, u"Glo_daytype", QStringLiteral("mm/dd/yy"));
    o.skipFirst = ini.number(Section, u"Glo_skiprec", 0) != 0;
    o.checkDupes = ini.number(Section, u"Glo_usercheckdupes", 0) != 0;
    o.dupeAction = int(ini.number(Section, u"Glo_dupeaction", 1));
    o.dupeFile = ini.number(Section, u"Glo_dupefile", 1) != 0;
    o.dupeFileName = ini.value(Section, u"Glo_dupefilename", QStringLiteral("DUPES.TXT"));
    o.maxRecords = 0;
    return o;
}

Result<> ImportOptions::save(IniFile &ini) const
{
    const auto n = [](bool b) { return QString::number(b ? 1 : 0); };
    return ini.setValues(Section, {{QStringLiteral("DORVA_OEMtoANSI"), n(oemToAnsi)},
                                   {QStringLiteral("Glo_commas"), n(quotes)},
                                   {QStringLiteral("Glo_daytype"), dayType},
                                   {QStringLiteral("Glo_skiprec"), n(skipFirst)},
                                   {QStringLiteral("Glo_usercheckdupes"), n(checkDupes)},
                                   {QStringLiteral("Glo_dupefile"), n(dupeFile)},
                                   {QStringLiteral("Glo_dupefilename"), dupeFileName}});
}

namespace {
const QString DBaseSection = QStringLiteral("IMPORTER2");
}

ImportOptions ImportOptions::loadDBase(const IniFile &ini)
{
    ImportOptions o;
    o.oemToAnsi = ini.number(DBaseSection, u"DORVA_OEMtoANSI", 0) != 0;
    o.skipFirst = false;
    o.checkDupes = true;
    o.dupeAction = 1;
    o.dupeFile = true;
    o.dupeFileName = QStringLiteral("DUPES.TXT");
    o.maxRecords = 0;
    return o;
}

Result<> ImportOptions::saveDBase(IniFile &ini) const
{
    const auto n = [](bool b) { return QString::number(b ? 1 : 0); };
    return ini.setValues(DBaseSection, {{QStringLiteral("DORVA_OEMtoANSI"), n(oemToAnsi)},
                                        {QStringLiteral("Glo_usercheckdupes"), n(checkDupes)},
                                        {QStringLiteral("Glo_dupefile"), n(dupeFile)},
                                        {QStringLiteral("Glo_dupefilename"), dupeFileName}});
}

QString importOptionsPath() { return QDir(startupFolder()).filePath(QStringLiteral("DORVA.INI")); }

QStringList importDateFormats()
{
    return {QStringLiteral("mm/dd/yy"),   QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yy"),
            QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd.mm.yy"),   QStringLiteral("dd.mm.yyyy")};
}

QString listText(QStringView text)
{
    // The list formats show 30 characters of a value ("@s30").
    constexpr int ListChars = 30;
    return cutToWidth(text, ListChars).toString();
}
