#pragma once

#include "dictionary/dictionary_export.h"

// The data dictionary of the six shared data files: their record layouts,
// keys, memos, stored names and structure numbers, the per-file objects
// through which windows, reports and maintenance reach them, and the
// process-wide data path.
//
// Field and key numbers are constants per file prefix: PRO::Description,
// VEN::VendorName (the Vendors prefix text is "ven"), CUS::KEYCOMPANY ...
// Keys are all ascending; duplicates keep insertion order.

#include "runtime/filerelations.h"
#include "runtime/record.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace PRO {
enum Field : int {
    Description,
    Price,
    Iso3code1,
    PCategory,
    Cost,
    PictureFile,
    LLink,
    ILink,
    OLink,
    FLink,
    FLocalLink,
    PDFLink,
    DescFile,
    SizeFile,
    DateFile,
    DLFile,
    LFLoc,
    MFG,
    ExtendDesc,
    Own,
    Tax,
    TaxAmount,
    SerialN,
    SRP,
    SRPDate,
    Store1,
    Date1,
    Shipping1,
    PTBNote1,
    PTBRefN1,
    CU1,
    Store2,
    Price2,
    Iso3code2,
    Date2,
    Shipping2,
    PTBNote2,
    PTBRefN2,
    CU2,
    Store3,
    Price3,
    Iso3code3,
    Date3,
    Shipping3,
    PTBNote3,
    PTBRefN3,
    CU3,
};
enum Key : int { KEYDESCRIPTION };
} // namespace PRO

namespace VEN {
enum Field : int {
    VendorName,
    PrimaryID,
    LastName,
    FirstName,
    MI,
    Address1,
    Address2,
    City,
    State,
    ZipCode,
    AccountNum,
    ELink,
    VendDate,
    Category,
    PhoneNum,
    Extension,
    PhoneType,
    PhoneNum2,
    Extension2,
    PhoneType2,
    LLink,
    ILink,
    MFG,
    PTB,
    PostalCode,
    Region,
    StateInt,
    PhoneInt1,
    PhoneInt2,
    Country,
};
enum Key : int { KEYVENDORNAME, KEYPRIMARYID, PRIMARYFULLNAME };
} // namespace VEN

namespace CUS {
enum Field : int {
    Company,
    PrimaryID,
    LastName,
    FirstName,
    MI,
    Address1,
    Address2,
    City,
    State,
    ZipCode,
    AccountNum,
    ELink,
    CustDate,
    Category,
    PhoneNum,
    Extension,
    PhoneType,
    PhoneNum2,
    Extension2,
    PhoneType2,
    LLink,
    ILink,
    PostalCode,
    Region,
    StateInt,
    PhoneInt1,
    PhoneInt2,
    Country,
};
enum Key : int { KEYCOMPANY, KEYPRIMARYID, KEYFULLNAME };
} // namespace CUS

namespace LOO {
enum Field : int { CATEGORY, DESCFILE, PCATEGORY };
enum Key : int { KEYCATEGORY, KEYCATEGORYP, KEYDESCFILE };
} // namespace LOO

namespace PAT {
enum Field : int { ID, PathName, PathDesc };
enum Key : int { BY_DESCRIPTION, BY_PATH, BY_ID };
} // namespace PAT

namespace CUR {
enum Field : int { ISO3CODE, CURRENCY };
enum Key : int { KEYISO3CODE, KEYCURRENCY };
} // namespace CUR

// The declarations (static; valid for the whole process).
DICTIONARY_EXPORT const TableDef &productsDef();  // "Products", PRO, 47 fields, memo 2000, structure 21
DICTIONARY_EXPORT const TableDef &vendorsDef();   // "Vendors", ven, 30 fields, memo 2000, structure 10
DICTIONARY_EXPORT const TableDef &customersDef(); // "Customers", CUS, 28 fields, memo 2000, structure 17
DICTIONARY_EXPORT const TableDef &lookupDef();    // "Lookup", LOO, 3 fields, structure 2
DICTIONARY_EXPORT const TableDef &pathsDef();     // "Paths", PAT, 3 fields, structure 0
DICTIONARY_EXPORT const TableDef &currencyDef();  // "Currency", CUR, 2 fields, structure 0

// Bytes the record takes in its fixed-width layout (1463 for Products):
// STRING(n) n, DECIMAL(d,p) d/2+1, LONG and DATE 4, SHORT 2, BYTE 1.
DICTIONARY_EXPORT int recordLength(const TableDef &def);

// A process-wide text that any thread may read and write.
class SharedText
{
public:
    QString get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }
    void set(const QString &value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = value;
    }

private:
    mutable QMutex m_mutex;
    QString m_value;
};

// Stored names of the data-path files, whole (never cut short): blank until
// SetDataFileNames() runs; a file object reads its name when it opens.
extern DICTIONARY_EXPORT SharedText Glo_productsfile;
extern DICTIONARY_EXPORT SharedText Glo_vendorsfile;
extern DICTIONARY_EXPORT SharedText Glo_customersfile;
extern DICTIONARY_EXPORT SharedText Glo_lookupfile;

// The data path: PAT:PathName of the selected path, a folder ending in "/"
// (up to 255 characters). Blank until a path is chosen.
DICTIONARY_EXPORT QString dataPath();
DICTIONARY_EXPORT void setDataPath(const QString &path);

// The folder that was current when the program started (captured at the
// first call, or by DictionaryInit); Paths ("PATHS") and Currency
// ("CURRENCY") live there, whatever the current folder is later.
DICTIONARY_EXPORT QString startupFolder();
DICTIONARY_EXPORT void setStartupFolder(const QString &folder);

// Sets the stored names of Products, Vendors, Customers and Lookup to the
// data path followed by the label ("/data/Products"); a path without its
// final "/" gets one. The new names take effect at each file's next open.
DICTIONARY_EXPORT void SetDataFileNames();

// Vendors and Customers: a new record gets "." in primary ID, last name,
// first name and middle initial, so it shows in the primary-ID and full-name
// orders from the start.
class ContactAccess : public FileAccess
{
public:
    ContactAccess(int primaryId, int lastName, int firstName, int middleInitial);
    void primeFields(Record &rec) override;

private:
    int m_fields[4];
};

// The per-file objects, bound by DictionaryInit and dropped by DictionaryKill
// (null outside that span). Files open on first use (create when missing).
extern DICTIONARY_EXPORT FileAccess *ProductsAccess;
extern DICTIONARY_EXPORT FileRelations *ProductsRelations;
extern DICTIONARY_EXPORT FileAccess *VendorsAccess;
extern DICTIONARY_EXPORT FileRelations *VendorsRelations;
extern DICTIONARY_EXPORT FileAccess *CustomersAccess;
extern DICTIONARY_EXPORT FileRelations *CustomersRelations;
extern DICTIONARY_EXPORT FileAccess *LookupAccess;
extern DICTIONARY_EXPORT FileRelations *LookupRelations;
extern DICTIONARY_EXPORT FileAccess *PathsAccess;
extern DICTIONARY_EXPORT FileRelations *PathsRelations;
extern DICTIONARY_EXPORT FileAccess *CurrencyAccess;
extern DICTIONARY_EXPORT FileRelations *CurrencyRelations;

// Creates and sets up the twelve objects (opens nothing); runs once before
// anything uses a file. DictionaryKill shuts them down (closing any open
// file) and releases them.
DICTIONARY_EXPORT void DictionaryInit();
DICTIONARY_EXPORT void DictionaryKill();

// A file that a program declares beside the shared ones (a table of its own
// work file, say): its declaration, the names of its two per-file objects,
// its stored name and the settings of its file object.
struct FileDeclaration
{
    const TableDef *def = nullptr; // not owned; lives as long as the process
    FileAccess **accessName = nullptr;
    FileRelations **relationsName = nullptr;
    std::function<QString()> storedName;
    QStringList keyDescriptions; // per key, in key order, for messages
    // The table within the file (may be empty); the declaration's label when unset.
    std::optional<QString> table;
    QString fileNameText; // %File of messages; the stored name when blank
    bool create = true;   // create the file or table when an open finds it missing
};

// Sets up the objects of one more file, as DictionaryInit does those of the
// shared files (opens nothing); `access` null: a plain FileAccess. Call it
// after DictionaryInit; DictionaryKill shuts the file down with the others,
// in the order they were set up. Relations between the files are added on
// the relation objects afterwards.
DICTIONARY_EXPORT void DictionaryAddFile(const FileDeclaration &file, std::unique_ptr<FileAccess> access = nullptr);
