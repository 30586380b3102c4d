#pragma once

// The three tables of the query store "QUERIES.TPS" (one data file with one
// table each): the saved queries, their conditions, and the stored field
// pointers of each class. Their fields, widths and keys are part of the
// store's format, shared with older stores and other stations.

#include "conditionrows.h"
#include "runtime/record.h"

#include <QString>

// KVQW_Queries, prefix KVQW_QR: one record per saved query.
namespace KVQW_QR {
enum Field : int { QUERYNO, CLASSNAME, DESCRIPTION, MANUAL, INVALID, QUERYSTRING };
enum Key : int { BYQUERYNO, BYCLASSNAME };
} // namespace KVQW_QR

// KVQW_Elements, prefix KVQW_EL: one record per condition of a saved query,
// read back in the order added.
namespace KVQW_EL {
enum Field : int { QUERYNO, FIELDPOINTER, CMPPOINTER, CONJUNCTION, VALUE, MATCHTYPE, OPCODE, EXPRESSION };
enum Key : int { BYQUERYNO };
} // namespace KVQW_EL

// KVQW_Fields, prefix KVQW_FD: one record per known field of a class.
namespace KVQW_FD {
enum Field : int { CLASSNAME, FIELDTYPE, FIELDNAME, FIELDPOINTER };
enum Key : int { BYCLASSNAME };
} // namespace KVQW_FD

// The conditions table of older stores, prefix OLDFILE: the operation as its
// name (OPERATOR) in place of OPCODE.
namespace OLDFILE {
enum Field : int { QUERYNO, FIELDPOINTER, CMPPOINTER, CONJUNCTION, VALUE, MATCHTYPE, OPERATOR, EXPRESSION };
} // namespace OLDFILE

const TableDef &queriesDef();
const TableDef &elementsDef();
const TableDef &fieldsDef();
const TableDef &oldElementsDef();

inline const QString QueriesTable = QStringLiteral("KVQW_Queries");
inline const QString ElementsTable = QStringLiteral("KVQW_Elements");
inline const QString FieldsTable = QStringLiteral("KVQW_Fields");

// A condition record and its values.
StoredCondition conditionFromRecord(const Record &rec);
void conditionToRecord(const StoredCondition &c, Record &rec);

// The operation code of an older condition's operation name (compared
// exactly, trailing blanks ignored); 0 for a name that is none of them.
quint8 opCodeOfOperatorName(const QString &name);
