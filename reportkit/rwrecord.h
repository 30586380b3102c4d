#pragma once

// The record of the report definition file `RWReport` (prefix RW): one
// user-designed column report per record.

#include "reportkit.h"

#include "runtime/record.h"

// The report font of a definition; carried with the record, never read or set
// on its own.
struct RwFontGroup
{
    QString NAME; // font face, up to 60 characters
    quint16 SIZE = 0;
    quint8 BOLD = 0;
    quint8 ITALIC = 0;
    friend bool operator==(const RwFontGroup &, const RwFontGroup &) = default;
};

// Texts are kept clipped and never wider than their field.
struct RwRecord
{
    qint32 SYSID = 0;  // identifier, unique; 0 until the record is stored
    QString VIEWCLASS; // the host's report family: "ViewProduct", "RPTVendors", ...
    QString FORMATSTR; // column list
    QString SORTORDER; // sort order
    QString DESC_1;    // first 15 characters of the name (key component)
    QString DESC_2;    // remaining 25 characters of the name
    BreakGroup BRKGRP;
    RwFontGroup FONTGRP;
    qint32 EXTOPT = 0; // extension option
    qint32 EXTID = 0;  // extension identifier (key component)

    // The stored row the record was read from and that row's version then
    // (both 0 for a record not read from the file). An update is refused when
    // the stored version has moved on.
    qint64 rowId = 0;
    qint64 version = 0;

    // The report's name as users see it: DESC_1 filled to 15 characters,
    // followed by DESC_2, trailing blanks removed.
    QString description() const;
    // Sets the name, cut to 40 characters and split into DESC_1 and DESC_2.
    void setDescription(const QString &name);
    // Texts blank, numbers zero, not read from the file.
    void clear() { *this = RwRecord(); }
    // The same field values, wherever the records were read from.
    bool sameValues(const RwRecord &o) const;
    friend bool operator==(const RwRecord &, const RwRecord &) = default;
};

namespace RW {
// Field widths of the record.
constexpr int ViewClassWidth = 128;
constexpr int Desc1Width = 15;
constexpr int Desc2Width = 25;
constexpr int FontNameWidth = 60;

// Field indexes in rwTableDef().
enum Field : int {
    SYSID,
    VIEWCLASS,
    FORMATSTR,
    SORTORDER,
    DESC_1,
    DESC_2,
    GHEAD_1,
    GHEAD_2,
    GFOOT_1,
    GFOOT_2,
    GPAGE_1,
    GPAGE_2,
    GTOTAL_1,
    GTOTAL_2,
    GSUPPRESS,
    NAME,
    SIZE,
    BOLD,
    ITALIC,
    EXTOPT,
    EXTID,
    FieldCount
};
// Key indexes in rwTableDef().
enum Key : int {
    K__,    // SYSID, unique, primary ("System Ident Key")
    K_EXT,  // EXTID, duplicates allowed
    K_DESC, // VIEWCLASS, DESC_1; duplicates allowed; the custom-reports list order
};
} // namespace RW

// The declaration of `RWReport` for the record store: the fields above (the
// two-element grouping flags as fields of their own) and the three keys, each
// ignoring case and leaving out records whose key fields are all empty.
const TableDef &rwTableDef();

Record toStoreRecord(const RwRecord &r);
RwRecord fromStoreRecord(const Record &r);
