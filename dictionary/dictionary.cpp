/*
 * Builds and tears down the per-file objects of the data files, and keeps the process-wide data
 * path and startup folder. setUp() pairs each declaration with a file object (a plain FileAccess
 * or a given subclass) and a DictionaryRelations. It publishes both through the caller's global
 * pointers and keeps ownership in g_objects. DictionaryInit() runs setUp() for the six shared
 * files, DictionaryAddFile() appends more, and DictionaryKill() shuts them down in that same order
 * before freeing them. Stored names are functions, so the data-path files read Glo_* texts that
 * SetDataFileNames() may change later.
 */
#include "dictionary.h"

#include <QDir>
#include <memory>
#include <vector>

SharedText Glo_productsfile;
SharedText Glo_vendorsfile;
SharedText Glo_customersfile;
SharedText Glo_lookupfile;

FileAccess *ProductsAccess = nullptr;
FileRelations *ProductsRelations = nullptr;
FileAccess *VendorsAccess = nullptr;
FileRelations *VendorsRelations = nullptr;
FileAccess *CustomersAccess = nullptr;
FileRelations *CustomersRelations = nullptr;
FileAccess *LookupAccess = nullptr;
FileRelations *LookupRelations = nullptr;
FileAccess *PathsAccess = nullptr;
FileRelations *PathsRelations = nullptr;
FileAccess *CurrencyAccess = nullptr;
FileRelations *CurrencyRelations = nullptr;

namespace {

SharedText g_dataPath;
SharedText g_startupFolder;

// The relation object of one data file. Its shutdown also shuts the file
// object down, and each drops its global name.
class DictionaryRelations : public FileRelations
{
public:
    DictionaryRelations(FileAccess **accessName, FileRelations **relationsName)
        : m_accessName(accessName)
        , m_relationsName(relationsName)
    { }
    // Shuts the file object down before the relations, and skips it when its global is already
    // null. It nulls each global, so users of the globals see null from then on.
    void shutdown() override
    {
        if (*m_accessName)
            (*m_accessName)->shutdown();
        *m_accessName = nullptr;
        FileRelations::shutdown();
        *m_relationsName = nullptr;
    }

private:
    // Address of the global that names this file's object, such as &ProductsAccess; it is written
    // through, not owned.
    FileAccess **m_accessName;
    FileRelations **m_relationsName;
};

struct FileObjects
{
    std::unique_ptr<FileAccess> access;
    std::unique_ptr<DictionaryRelations> relations;
};
// Owns every object, and the globals only point into it; clearing it destroys the objects.
std::vector<FileObjects> g_objects; // in DictionaryInit's order

void setUp(const FileDeclaration &s, std::unique_ptr<FileAccess> access)
{
    if (!access)
        access = std::make_unique<FileAccess>();
    auto relations = std::make_unique<DictionaryRelations>(s.accessName, s.relationsName);
    *s.relationsName = relations.get();
    access->init(s.def, s.storedName);
    if (s.table)
        access->setTableName(*s.table);
    access->setFileNameText(s.fileNameText);
    access->setCreate(s.create);
    access->setLockRecover(10);
    // k indexes both keyDescriptions and def->keys, so the descriptions must not outnumber the
    // declaration's keys. Each key's autoNumber flag comes from the declaration.
    for (int k = 0; k < s.keyDescriptions.size(); ++k)
        access->addKey(k, s.keyDescriptions[k], s.def->keys[k].autoNumber);
    *s.accessName = access.get();
    relations->init(access.get(), true);
    // Ownership moves into g_objects only after both globals point at the new objects.
    g_objects.push_back({std::move(access), std::move(relations)});
}

// One of the shared files: named in messages by its label. Every one is
// created when missing, Products and Customers included: a fresh data path
// must not end the program at its first browse.
FileDeclaration shared(const TableDef &def, FileAccess **accessName, FileRelations **relationsName,
                       std::function<QString()> storedName, QStringList keyDescriptions)
{
    FileDeclaration d;
    d.def = &def;
    d.accessName = accessName;
    d.relationsName = relationsName;
    d.storedName = std::move(storedName);
    d.keyDescriptions = std::move(keyDescriptions);
    // The label doubles as %File of messages. `table` stays unset, so the declaration's label
    // names the table, and `create` keeps its default of true.
    d.fileNameText = def.label;
    return d;
}

// QDir joins the startup folder and the name, so the result does not depend on the current folder
// at the time of the call.
QString inStartupFolder(const QString &name) { return QDir(startupFolder()).filePath(name); }

} // namespace

QString dataPath() { return g_dataPath.get(); }
void setDataPath(const QString &path) { g_dataPath.set(path); }

QString startupFolder()
{
    QString f = g_startupFolder.get();
    // Captures the current folder on the first call, while the stored text is blank; after
    // setStartupFolder("") the next call captures it again.
    if (f.isEmpty()) {
        f = QDir::currentPath();
        g_startupFolder.set(f);
    }
    return f;
}

void setStartupFolder(const QString &folder) { g_startupFolder.set(folder); }

void SetDataFileNames()
{
    QString path = dataPath();
    // A blank data path gives bare labels such as "Products", which then resolve against whatever
    // the current folder is.
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    Glo_vendorsfile.set(path + vendorsDef().label);
    Glo_customersfile.set(path + customersDef().label);
    Glo_productsfile.set(path + productsDef().label);
    Glo_lookupfile.set(path + lookupDef().label);
}

ContactAccess::ContactAccess(int primaryId, int lastName, int firstName, int middleInitial)
    : m_fields{primaryId, lastName, firstName, middleInitial}
{ }

void ContactAccess::primeFields(Record &rec)
{
    for (int f : m_fields)
        rec.setText(f, u".");
    // The dots are written before the base class primes the record.
    FileAccess::primeFields(rec);
}

void DictionaryInit()
{
    // Fixes the startup folder before any Paths or Currency name is read from it.
    startupFolder();
    g_objects.clear();
    // Vendors is set up first; this setup order is the order DictionaryKill shuts the files down.
    setUp(shared(vendorsDef(), &VendorsAccess, &VendorsRelations, [] { return Glo_vendorsfile.get(); },
                 {"Vendor Name", "Primary ID", "Full Name"}),
          std::make_unique<ContactAccess>(VEN::PrimaryID, VEN::LastName, VEN::FirstName, VEN::MI));
    setUp(shared(productsDef(), &ProductsAccess, &ProductsRelations, [] { return Glo_productsfile.get(); },
                 {"Product Name"}),
          nullptr);
    setUp(shared(customersDef(), &CustomersAccess, &CustomersRelations, [] { return Glo_customersfile.get(); },
                 {"Company Name", "Primary ID", "Full Name"}),
          std::make_unique<ContactAccess>(CUS::PrimaryID, CUS::LastName, CUS::FirstName, CUS::MI));
    setUp(shared(lookupDef(), &LookupAccess, &LookupRelations, [] { return Glo_lookupfile.get(); },
                 {"LOO:KeyCategory", "LOO:KeyCategoryP", "LOO:KeyDescFile"}),
          nullptr);
    // Paths and Currency are named from the startup folder at each call, never from the data path.
    setUp(shared(pathsDef(), &PathsAccess, &PathsRelations, [] { return inStartupFolder(QStringLiteral("PATHS")); },
                 {"User Path Description", "PAT:By_Path", "PAT:By_ID"}),
          nullptr);
    setUp(shared(currencyDef(), &CurrencyAccess, &CurrencyRelations,
                 [] { return inStartupFolder(QStringLiteral("CURRENCY")); },
                 {"ISO 3 Letter Code Currency", "Currency"}),
          nullptr);
}

void DictionaryAddFile(const FileDeclaration &file, std::unique_ptr<FileAccess> access)
{
    setUp(file, std::move(access));
}

void DictionaryKill()
{
    // Each relations object also shuts its file object down and nulls both globals; clearing
    // afterwards frees the objects.
    for (FileObjects &o : g_objects)
        o.relations->shutdown();
    g_objects.clear();
}
