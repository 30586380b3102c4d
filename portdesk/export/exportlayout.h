#pragma once

// What the export of each data file is made of: the field catalogue that the
// export form lists for tagging, the dBase layout and the comma-delimited
// column set of the export files, the query field definition handed to the
// query wizard, and the names, titles and texts of each file's form and
// processes.
//
// Tag n (0-based here) stands for field n of the data file in record order;
// the memo is the last tag. Tag lists may be of any length: tags beyond the
// fields are ignored, missing tags count as untagged.

#include "runtime/csvfile.h"
#include "runtime/dbaseformat.h"
#include "runtime/record.h"

#include <QList>
#include <QString>
#include <QStringList>

class FileRelations;
class FileAccess;

enum class ExportFile { Products, Vendors, Customers };

// The form's format choice (the values its radios stand for).
enum class ExportFormat : int { DBase3 = 1, DBase4 = 2, Comma = 3 };

struct CatalogueRow
{
    QString name;        // the field's name as the data file declares it ("Description")
    QString description; // shown to the user
};

struct ExportMember
{
    ExportFile file;
    QString procedure;    // "ExportProductsData"
    QString title;        // "Export Products Data"
    QString dbaseName;    // "Products.DBF"
    QString commaName;    // "Products.BAS"
    QString fileLabel;    // "PRODUCTS"
    QString className;    // query class "Products"
    QString fileName;     // the file named in messages: "Products"
    QString processes[3]; // dBase III, dBase IV, comma-delimited: "EXPDB3", "EXPDB4", "EXPASCII"

    const TableDef &def() const;
    FileRelations *relations() const;
    FileAccess *access() const;
    // The data file's stored name now (the data path followed by its label).
    QString storedName() const;
    // One row per field in record order, then the memo row.
    const QList<CatalogueRow> &catalogue() const;
    QString process(ExportFormat format) const;
};

const ExportMember &exportMember(ExportFile file);

namespace ExportLayout {

// The export file's dBase fields: every field of the data file in record
// order (text C of its width, decimals N 12 with their places, dates D),
// then the memo field "MEMO" (M 10).
QList<DBase::Field> dbaseFields(ExportFile file);

// The values of one record for dbaseFields(): a tagged field carries the
// record's value, an untagged one stays cleared; the memo when its tag is set.
QList<DBase::Value> dbaseValues(ExportFile file, const Record &record, const QList<bool> &tags);

// The tagged date fields (their numbers in record order).
QList<int> taggedDates(ExportFile file, const QList<bool> &tags);

// The header names of the tagged fields, memo excluded ("DESCRIPTION", "PRICE" ...).
QStringList csvHeader(ExportFile file, const QList<bool> &tags);
// One record's line into `line` (emptied first): a value per tagged field,
// memo excluded.
void csvLine(ExportFile file, const Record &record, const QList<bool> &tags, CsvLine &line);

// The query field definition of the data file (rows of nine texts for
// KV_ADDFIELDSQUEUEDATA): one row per field, then the memo.
QString queryFieldDefinition(ExportFile file);

} // namespace ExportLayout
