/*
 * Defines the work file's seven tables (fields, keys and stored table names) and declares them to
 * the dictionary, binding each one's access and relations pointers. WorkFileInit first sets up the
 * outside files, then adds the tables and links two parent-child cascades: ImpLayt to SUBIM by
 * SYSID, and outlayt to subotlayt by NUMBER. WorkFileCreateTables makes the tables in "dorvad" in
 * the start-up folder, stopping at the first failure. WorkFileKill only drops the outside files.
 */
#include "workfile.h"

#include "outsidefiles.h"
#include "runtime/storetable.h"

#include <QDir>

FileAccess *SourceFAccess = nullptr;
FileRelations *SourceFRelations = nullptr;
FileAccess *DestFAccess = nullptr;
FileRelations *DestFRelations = nullptr;
FileAccess *SUBIMAccess = nullptr;
FileRelations *SUBIMRelations = nullptr;
FileAccess *ImpLaytAccess = nullptr;
FileRelations *ImpLaytRelations = nullptr;
FileAccess *outlaytAccess = nullptr;
FileRelations *outlaytRelations = nullptr;
FileAccess *subotlaytAccess = nullptr;
FileRelations *subotlaytRelations = nullptr;
FileAccess *exportselsAccess = nullptr;
FileRelations *exportselsRelations = nullptr;

namespace {

// Field helpers: S makes a string of n characters, L a 4-byte long, H a 2-byte short, none of them
// with decimals.
FieldDef S(const char *name, int n) { return {QString::fromLatin1(name), FieldType::String, n, 0}; }
FieldDef L(const char *name) { return {QString::fromLatin1(name), FieldType::Long, 4, 0}; }
FieldDef H(const char *name) { return {QString::fromLatin1(name), FieldType::Short, 2, 0}; }

// Every key of the work tables ignores case and leaves out records whose
// components are all blank or zero.
KeyDef K(const char *name, QList<int> fields, bool unique = false)
{
    KeyDef k;
    k.name = QString::fromLatin1(name);
    k.fields = std::move(fields);
    k.unique = unique;
    k.noCase = true;
    k.excludeBlanks = true;
    return k;
}

// The primary key of a table: unique, numbered automatically when asked.
KeyDef primary(const char *name, int field, bool autoNumber)
{
    // A primary key is always unique and made of a single field.
    KeyDef k = K(name, {field}, true);
    k.primary = true;
    k.autoNumber = autoNumber;
    return k;
}

TableDef table(const char *label, const char *prefix, QList<FieldDef> fields, QList<KeyDef> keys)
{
    TableDef t;
    t.label = QString::fromLatin1(label);
    t.prefix = QString::fromLatin1(prefix);
    t.fields = std::move(fields);
    t.keys = std::move(keys);
    return t;
}

// The key descriptions that messages show: the keys' own names.
QStringList keyNames(const TableDef &def)
{
    QStringList names;
    for (const KeyDef &k : def.keys)
        names << def.prefix + u':' + k.name;
    return names;
}

} // namespace

const TableDef &sourceFDef()
{
    // The field order must match the SOF:: indices that the keys use; SEQ is numbered
    // automatically.
    static const TableDef t
        = table("SourceF", "SOF", {H("SEQ"), S("DESC", 60), S("TYPE", 1), H("STARTPOS"), H("LENGTH")},
                {primary("k_seq", SOF::SEQ, true), K("K_Startpos", {SOF::STARTPOS})});
    return t;
}

const TableDef &destFDef()
{
    static const TableDef t = table(
        "DestF", "DES", {H("SEQ"), S("DESC", 30), H("DESTFSEQ"), S("DESTFDESC", 30), S("TYPE", 1), S("OVERRIDE", 60)},
        {primary("k_seq", DES::SEQ, false), K("k_desc", {DES::DESC})});
    return t;
}

const TableDef &subimDef()
{
    // SUBIM has no primary key; k_DestfSeq orders by DESTFSEQ, then by SYSID.
    static const TableDef t = table("SUBIM", "SUBIM", {L("SYSID"), L("SOURCESEQ"), L("DESTFSEQ")},
                                    {K("k_sysid", {SUBIM::SYSID}), K("k_DestfSeq", {SUBIM::DESTFSEQ, SUBIM::SYSID})});
    return t;
}

const TableDef &impLaytDef()
{
    static const TableDef t = [] {
        TableDef d = table("ImpLayt", "IMPL", {L("SYSID"), S("FILENAME", 20), S("SOURCEFILE", 65), S("TYPE", 10)},
                           {primary("k_sysid", IMPL::SYSID, true), K("k_Filename", {IMPL::FILENAME})});
        // Only ImpLayt has a memo, named "DESCRIPTION", with memoSize 1000.
        d.memoName = QStringLiteral("DESCRIPTION");
        d.memoSize = 1000;
        return d;
    }();
    return t;
}

const TableDef &outlaytDef()
{
    // k_filename orders by FILENAME, then TYPE, and is not unique; NUMBER is auto-numbered.
    static const TableDef t
        = table("outlayt", "OTLY", {S("FILENAME", 13), S("TYPE", 1), S("DESCRIPTION", 50), L("NUMBER")},
                {primary("k_number", OTLY::NUMBER, true), K("k_filename", {OTLY::FILENAME, OTLY::TYPE})});
    return t;
}

const TableDef &subotlaytDef()
{
    static const TableDef t
        = table("subotlayt", "SOTLY", {L("NUMBER"), S("FIELD", 40)}, {K("k_number", {SOTLY::NUMBER})});
    return t;
}

const TableDef &exportselsDef()
{
    static const TableDef t = table("exportsels", "EXS", {S("FIELDNAME", 40), S("FIELDDESC", 40), S("TAGGED", 1)},
                                    {K("k_FieldName", {EXS::FIELDNAME})});
    return t;
}

const QList<WorkTable> &workTables()
{
    // The table of the saved maps' field pairs has the empty name.
    static const QList<WorkTable> tables = {
        {&sourceFDef(), QStringLiteral("SourceF")},       {&destFDef(), QStringLiteral("DestF")},
        {&impLaytDef(), QStringLiteral("ImpLayt")},       {&subimDef(), QStringLiteral("")},
        {&outlaytDef(), QStringLiteral("outlayt")},       {&subotlaytDef(), QStringLiteral("subotlayt")},
        {&exportselsDef(), QStringLiteral("exportsels")},
    };
    return tables;
}

QString workFileName() { return QDir(startupFolder()).filePath(QStringLiteral("dorvad")); }

namespace {

void addTable(const TableDef &def, FileAccess **accessName, FileRelations **relationsName)
{
    FileDeclaration d;
    d.def = &def;
    d.accessName = accessName;
    d.relationsName = relationsName;
    d.storedName = [] { return workFileName(); };
    d.keyDescriptions = keyNames(def);
    // The stored name is found by comparing definition pointers, which are stable because each
    // definition is a function-local static.
    for (const WorkTable &w : workTables()) {
        if (w.def == &def)
            d.table = w.table;
    }
    d.create = true;
    DictionaryAddFile(d);
}

} // namespace

void WorkFileInit()
{
    OutsideFilesInit();
    addTable(sourceFDef(), &SourceFAccess, &SourceFRelations);
    addTable(destFDef(), &DestFAccess, &DestFRelations);
    addTable(subimDef(), &SUBIMAccess, &SUBIMRelations);
    addTable(subotlaytDef(), &subotlaytAccess, &subotlaytRelations);
    addTable(outlaytDef(), &outlaytAccess, &outlaytRelations);
    addTable(impLaytDef(), &ImpLaytAccess, &ImpLaytRelations);
    addTable(exportselsDef(), &exportselsAccess, &exportselsRelations);

    // These calls use relations pointers bound by the addTable calls above, so they must come
    // after them.
    ImpLaytRelations->addCascade(SUBIMRelations, {{IMPL::SYSID, SUBIM::SYSID}}, SUBIM::k_sysid, true, true);
    // Each child table is also linked back to its parent.
    SUBIMRelations->addRelatedFile(ImpLaytRelations);
    outlaytRelations->addCascade(subotlaytRelations, {{OTLY::NUMBER, SOTLY::NUMBER}}, SOTLY::k_number, true, true);
    subotlaytRelations->addRelatedFile(outlaytRelations);
}

// The table pointers are left as they are; only the outside files are dropped.
void WorkFileKill() { OutsideFilesKill(); }

StoreError WorkFileCreateTables()
{
    for (const WorkTable &w : workTables()) {
        StoreTable t(w.def);
        const StoreError e = t.create(workFileName(), w.table);
        // The first failure ends the loop; tables made before it stay made.
        if (!e.ok())
            return e;
    }
    return StoreError();
}
