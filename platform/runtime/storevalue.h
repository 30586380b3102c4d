#pragma once

// Internal to the record store: what a stored value of a number field reads
// as, the one rule for reading a row (StoreTable) and for ordering and
// comparing rows in SQL (StoreCursor, through the SQL function below).
//
// The store writes every number as an SQLite INTEGER: the units of a DECIMAL
// (12.50 in a field of 2 places is 1250), a whole number, a day number.
// DECIMAL columns of files made by this build have no declared type, so
// SQLite keeps whatever another program (the sqlite3 shell) writes there as
// it was written: '12.00' stays text and 12.0 stays real, where an INTEGER
// column (files of earlier builds, and every LONG and date column) turns
// them into the integer 12. A REAL or TEXT value is read by its value.

#include "record.h"

#include <QString>
#include <optional>

struct sqlite3;

namespace StoreValue {

// The stored form of a value of field `f` that SQLite holds as `type`
// (SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB, which is read as the text of its
// bytes; other types give nullopt) with the text `text` (SQLite's own text of
// a REAL, the bytes of a BLOB): a DECIMAL or LONG from plain digits
// with at most one point (12.5 or '12.50' is 1250 units of 2 places;
// no exponent, no grouping comma), a date from 'yyyy-mm-dd'. nullopt when
// the value is not exact in the field: more places than it keeps, too large
// for its digits, or no number at all.
std::optional<qint64> numberByValue(int type, const QString &text, const FieldDef &f);

// The SQL function that orders and compares a DECIMAL column by its value,
// exactly as a row is read: varn_decimal(column, digits, places) is the
// column's units (an INTEGER as stored, a REAL, TEXT or BLOB by its value), 0
// for a value that cannot be read (which reading leaves 0 too). NULL for a
// NULL value, and for digits and places that are not whole numbers a field
// can have (0 to Decimal::MaxDigits, places at most digits).
inline constexpr char DecimalFunction[] = "varn_decimal";
// Registers the function on `db`; SQLite's result code.
int registerFunctions(sqlite3 *db);

} // namespace StoreValue
