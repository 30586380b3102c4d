#pragma once

// What the comma-separated import wizards import into: the three destination
// files with their field sets (the vocabulary that source columns are linked
// to), the options kept in "DORVA.INI" and the import map built from the
// links and override texts.

#include "dictionary/dictionary.h"
#include "runtime/inifile.h"

#include <QList>
#include <QString>
#include <QVector>

enum class ImportTarget { Products, Vendors, Customers };

// What a wizard imports from: a comma-separated text file, or a dBase III or
// IV table with its memo file.
enum class ImportSourceKind { Csv, DBase };

// How a value is put into a destination field.
enum class FieldClass { Text, Number, Date, Memo };

struct DestFieldDef
{
    QString desc;   // the field's name in upper case ("DESCRIPTION", "MEMO")
    int field = -1; // index in the record; -1 for the memo
    FieldClass cls = FieldClass::Text;
};

struct ImportDestination
{
    ImportTarget target;
    QString name;      // "Products"
    QString procedure; // "ImportASCIIProducts"
    QString icon;      // "product5.ico"
    const TableDef *def = nullptr;
    int duplicateKey = 0;       // the first key: looked up for duplicates
    QList<DestFieldDef> fields; // the set: one row per field in record order, then the memo
    FileAccess *access() const;
    QString storedName() const;
    // Whether some key of the file holds an entry for `rec` (Record::inKey),
    // so that the browse in that key's order lists it: a key that keeps
    // blank entries, or one of whose fields is not blank. A record no key
    // holds would be stored but never shown.
    bool listed(const Record &rec) const;
    // The keys that leave out a record whose fields in them are all blank,
    // by their descriptions: "Product Name"; "Vendor Name, Primary ID or
    // Full Name".
    QString listedBy() const;
};

const ImportDestination &importDestination(ImportTarget target);

// One row of a window's destination field list: a destination field with the
// source column linked to it and its override text.
struct DestFieldRow
{
    int seq = 0; // 1 .. size of the set
    QString desc;
    int linkedSeq = 0;  // the linked source column; 0 = none
    QString linkedText; // the column's text when it was linked, as listText() cuts it
    QString override;   // constant text for every record; blank = none
};

// The destination field set of `dest`, no links, no override texts.
QList<DestFieldRow> BuildDestFields(const ImportDestination &dest);

// The import map: for each source column (1-based) the destination row that
// receives it (0: none); and the rows with an override text. A row with an
// override text receives no column; of two rows naming one column the later
// one receives it.
struct ImportMap
{
    QVector<int> columnMap;  // index = column; size = highest mapped column + 1
    QList<int> overrideRows; // row numbers (seq), ascending
    bool anyLinked = false;  // some row names a column (override texts aside)
};
ImportMap BuildImportMap(const QList<DestFieldRow> &rows);

// The wizards' options. Each window holds its own copy, read from
// "DORVA.INI" [IMPORTER] when it opens and written back when it closes.
struct ImportOptions
{
    bool oemToAnsi = false;                             // "DORVA_OEMtoANSI"
    bool quotes = true;                                 // "Glo_commas"
    QString dayType = QStringLiteral("mm/dd/yy");       // "Glo_daytype"
    bool skipFirst = false;                             // "Glo_skiprec"
    bool checkDupes = false;                            // "Glo_usercheckdupes"
    int dupeAction = 1;                                 // "Glo_dupeaction": 1 add, 2 ignore (read, not written)
    bool dupeFile = true;                               // "Glo_dupefile"
    QString dupeFileName = QStringLiteral("DUPES.TXT"); // "Glo_dupefilename"
    qint64 maxRecords = 0;                              // not stored; 0 = all

    static ImportOptions load(const IniFile &ini);
    // Writes the seven stored options in their order, in one write of the file.
    [[nodiscard]] Result<> save(IniFile &ini) const;

    // The dBase wizards' options, section [IMPORTER2]: only "OEM to ANSI"
    // is taken from the file; duplicate checking opens on, with "Add it to
    // the file", the duplicates file on and named "DUPES.TXT".
    static ImportOptions loadDBase(const IniFile &ini);
    // Writes "DORVA_OEMtoANSI", "Glo_usercheckdupes", "Glo_dupefile" and
    // "Glo_dupefilename" to [IMPORTER2], in that order, in one write.
    [[nodiscard]] Result<> saveDBase(IniFile &ini) const;
};

// "DORVA.INI" in the start-up folder.
QString importOptionsPath();

// The date formats the "Date Format" list offers, in order.
QStringList importDateFormats();

// What the wizards' lists show of a source value, an override text or a
// linked field's text: its first 30 characters, cut between whole
// characters as the user sees them (an emoji, a letter with its accents),
// never inside one. The values themselves stay whole.
QString listText(QStringView text);
