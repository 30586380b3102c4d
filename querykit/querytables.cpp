/*
 * Builds the fixed definitions of the query store's tables (their fields, widths and keys) and
 * converts condition records to and from StoredCondition values. Each definition is built once, on
 * its function's first call, into a function-local static and returned by reference, so the
 * records and tables made from one definition point at the same TableDef. The current and the
 * older conditions layouts come from one helper and differ only in their seventh field, so a
 * conversion can read the older table by the same field positions. opCodeOfOperatorName maps the
 * older layout's operation names onto the current layout's codes.
 */
#include "querytables.h"

namespace {

// Every key built here compares text without regard to case and keeps blank values; a unique key
// is also made the primary one, so only unique keys are primary.
KeyDef key(const char *name, QList<int> fields, bool unique)
{
    KeyDef k;
    k.name = QString::fromLatin1(name);
    k.fields = std::move(fields);
    k.unique = unique;
    k.primary = unique;
    k.noCase = true;
    k.excludeBlanks = false;
    return k;
}

// A key on the query number that leaves out records numbered 0.
KeyDef byQueryNo(bool unique)
{
    KeyDef k = key("BYQUERYNO", {0}, unique);
    k.excludeZero = true;
    return k;
}

// The conditions table in its current or its former layout: the same head,
// then the operation as a code or as a name.
TableDef conditionsLayout(const char *prefix, const QList<FieldDef> &tail)
{
    TableDef d;
    d.label = ElementsTable;
    d.prefix = QString::fromLatin1(prefix);
    d.fields
        = {{"QUERYNO", FieldType::Long},          {"FIELDPOINTER", FieldType::Long}, {"CMPPOINTER", FieldType::Long},
           {"CONJUNCTION", FieldType::String, 3}, {"VALUE", FieldType::String, 80},  {"MATCHTYPE", FieldType::Byte}};
    // The tail takes positions 6 and 7, so OPCODE and OPERATOR share position 6 and EXPRESSION is
    // 7 in both layouts, matching the KVQW_EL and OLDFILE enums.
    d.fields << tail;
    // Not unique: every condition of one query carries the same QUERYNO.
    d.keys = {byQueryNo(false)};
    return d;
}

} // namespace

const TableDef &queriesDef()
{
    static const TableDef def = [] {
        TableDef d;
        d.label = QueriesTable;
        d.prefix = "KVQW_QR";
        d.fields = {{"QUERYNO", FieldType::Long},           {"CLASSNAME", FieldType::String, 30},
                    {"DESCRIPTION", FieldType::String, 60}, {"MANUAL", FieldType::Byte},
                    {"INVALID", FieldType::Byte},           {"QUERYSTRING", FieldType::String, 1024}};
        KeyDef number = byQueryNo(true);
        number.autoNumber = true; // highest + 1 inside the adding transaction
        // Not unique, since a class has many queries, which it orders by description within the
        // class; the key's field indices come from the KVQW_QR enum, which must follow the order
        // of d.fields.
        d.keys = {number, key("BYCLASSNAME", {KVQW_QR::CLASSNAME, KVQW_QR::DESCRIPTION}, false)};
        return d;
    }();
    return def;
}

const TableDef &elementsDef()
{
    static const TableDef def
        = conditionsLayout("KVQW_EL", {{"OPCODE", FieldType::Byte}, {"EXPRESSION", FieldType::Byte}});
    return def;
}

const TableDef &fieldsDef()
{
    static const TableDef def = [] {
        TableDef d;
        d.label = FieldsTable;
        d.prefix = "KVQW_FD";
        d.fields = {{"CLASSNAME", FieldType::String, 30},
                    {"FIELDTYPE", FieldType::Byte},
                    {"FIELDNAME", FieldType::String, 80},
                    {"FIELDPOINTER", FieldType::Short}};
        // Unique over class, field type and field name taken together: one record per combination.
        d.keys = {key("BYCLASSNAME", {KVQW_FD::CLASSNAME, KVQW_FD::FIELDTYPE, KVQW_FD::FIELDNAME}, true)};
        return d;
    }();
    return def;
}

const TableDef &oldElementsDef()
{
    static const TableDef def
        = conditionsLayout("OLDFILE", {{"OPERATOR", FieldType::String, 40}, {"EXPRESSION", FieldType::Byte}});
    return def;
}

StoredCondition conditionFromRecord(const Record &rec)
{
    StoredCondition c;
    // The values of number() are narrowed to the widths of StoredCondition's members.
    c.QUERYNO = qint32(rec.number(KVQW_EL::QUERYNO));
    c.FIELDPOINTER = qint32(rec.number(KVQW_EL::FIELDPOINTER));
    c.CMPPOINTER = qint32(rec.number(KVQW_EL::CMPPOINTER));
    c.CONJUNCTION = rec.text(KVQW_EL::CONJUNCTION);
    c.VALUE = rec.text(KVQW_EL::VALUE);
    c.MATCHTYPE = quint8(rec.number(KVQW_EL::MATCHTYPE));
    c.OPCODE = quint8(rec.number(KVQW_EL::OPCODE));
    c.EXPRESSION = quint8(rec.number(KVQW_EL::EXPRESSION));
    return c;
}

void conditionToRecord(const StoredCondition &c, Record &rec)
{
    // Cleared first, and each of the eight condition fields is then written, so the record's field
    // values come only from c.
    rec.clear();
    rec.setNumber(KVQW_EL::QUERYNO, c.QUERYNO);
    rec.setNumber(KVQW_EL::FIELDPOINTER, c.FIELDPOINTER);
    rec.setNumber(KVQW_EL::CMPPOINTER, c.CMPPOINTER);
    rec.setText(KVQW_EL::CONJUNCTION, c.CONJUNCTION);
    rec.setText(KVQW_EL::VALUE, c.VALUE);
    rec.setNumber(KVQW_EL::MATCHTYPE, c.MATCHTYPE);
    rec.setNumber(KVQW_EL::OPCODE, c.OPCODE);
    rec.setNumber(KVQW_EL::EXPRESSION, c.EXPRESSION);
}

quint8 opCodeOfOperatorName(const QString &name)
{
    static const char *const names[] = {"Is Equal To",
                                        "Is NOT Equal To",
                                        "Is Greater Than",
                                        "Is Less Than",
                                        "Is Greater Than or Equal To",
                                        "Is Less Than or Equal To",
                                        "Begins With",
                                        "Contains",
                                        "Does NOT Begin With",
                                        "Does NOT Contain",
                                        "Is Checked",
                                        "Is Not Checked"};
    const QString n = clipped(name);
    // Codes follow the order of the names, from 1 to 12: "Is Equal To" gives 1 and "Contains"
    // (index 7) gives 8; "Contains   " also gives 8 once clipped, while "contains" gives 0 because
    // the comparison is exact.
    for (int i = 0; i < 12; ++i)
        if (n == QLatin1String(names[i]))
            return quint8(i + 1);
    return 0;
}
