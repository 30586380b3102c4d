#include "storevalue.h"

#include "daynumber.h"
#include "decimal.h"
#include "storedtext.h"

#include <QDate>

// Built into the runtime, and into the shell extension (collation/), where
// SQLite is called through the routines the loading program hands over.
#ifdef VARN_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

namespace StoreValue {

std::optional<qint64> numberByValue(int type, const QString &given, const FieldDef &f)
{
    if (type == SQLITE_BLOB)
        type = SQLITE_TEXT; // its bytes, read as text
    if (type != SQLITE_FLOAT && type != SQLITE_TEXT)
        return std::nullopt;
    const QString text = given.trimmed();
    if (f.type == FieldType::Date) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        const int day = date.isValid() ? DayNumber::fromQDate(date) : 0;
        if (type == SQLITE_TEXT && DayNumber::isValid(day))
            return day;
        return std::nullopt;
    }
    // Plain digits with at most one point, as Decimal::parse reads them (no
    // exponent), but no grouping commas, which other conventions use as the
    // decimal point; an empty text is no number (Decimal::parse reads it as
    // zero).
    if (text.isEmpty() || text.contains(u','))
        return std::nullopt;
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        return std::nullopt;
    const int places = f.type == FieldType::Decimal ? f.places : 0;
    const std::optional<Decimal> stored = value->rescaled(places);
    if (!stored || stored->rescaled(value->places()).value_or(Decimal()).units() != value->units())
        return std::nullopt; // more places than the field keeps
    if (f.type == FieldType::Decimal && !stored->fits(f.size, places))
        return std::nullopt;
    return stored->units();
}

namespace {

// A digits or places argument: a whole number that a DECIMAL field can
// have; nullopt for anything else.
std::optional<int> fieldSize(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_INTEGER)
        return std::nullopt;
    const sqlite3_int64 n = sqlite3_value_int64(v);
    return n >= 0 && n <= Decimal::MaxDigits ? std::optional<int>(int(n)) : std::nullopt;
}

void decimalFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3)
        return sqlite3_result_error(ctx, "varn_decimal takes a value, its digits and its places", -1);
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    const std::optional<int> digits = fieldSize(argv[1]);
    const std::optional<int> places = fieldSize(argv[2]);
    // NULL in, or arguments no field has: NULL out, as SQL's own functions
    // answer, rather than a value that sorts among the real ones.
    if (type == SQLITE_NULL || !digits || !places || *places > *digits)
        return sqlite3_result_null(ctx);
    if (type == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    const FieldDef f{QString(), FieldType::Decimal, *digits, *places};
    // The same text that reading a row takes (sqlite3_column_text): SQLite's
    // own text of a REAL, the bytes of a BLOB.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const QString text = textAsStored(p, sqlite3_value_bytes(v));
    sqlite3_result_int64(ctx, numberByValue(type, text, f).value_or(0));
}

} // namespace

int registerFunctions(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, DecimalFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, decimalFunction, nullptr, nullptr, nullptr);
}

} // namespace StoreValue
