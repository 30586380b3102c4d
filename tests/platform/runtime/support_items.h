#pragma once

// A small table for the record store's tests: keys of every kind.
#include "runtime/record.h"

namespace ITM {
enum Field : int { Name, Code, Qty, Price, Group, Id };
enum Key : int { BYNAME, BYCODE, BYGROUP, BYQTY, BYID };
} // namespace ITM

inline TableDef makeItemsDef()
{
    TableDef t;
    t.label = QStringLiteral("Items");
    t.prefix = QStringLiteral("itm");
    t.fields
        = {{"Name", FieldType::String, 20, 0},   {"Code", FieldType::String, 10, 0},  {"Qty", FieldType::Long, 4, 0},
           {"Price", FieldType::Decimal, 10, 2}, {"Group", FieldType::String, 10, 0}, {"Id", FieldType::Long, 4, 0}};
    KeyDef byName{"BYNAME", "Item Name", {ITM::Name}};
    KeyDef byCode{"BYCODE", "Item Code", {ITM::Code}};
    byCode.unique = true;
    KeyDef byGroup{"BYGROUP", "Group and Name", {ITM::Group, ITM::Name}};
    byGroup.excludeBlanks = false;
    KeyDef byQty{"BYQTY", "Quantity", {ITM::Qty}};
    byQty.excludeBlanks = false;
    byQty.excludeZero = true;
    KeyDef byId{"BYID", "Item Number", {ITM::Id}};
    byId.unique = true;
    byId.autoNumber = true;
    byId.primary = true;
    t.keys = {byName, byCode, byGroup, byQty, byId};
    t.memoName = QStringLiteral("Notes");
    t.memoSize = 100;
    t.structureNumber = 3;
    return t;
}

inline const TableDef &itemsDef()
{
    static const TableDef t = makeItemsDef();
    return t;
}

inline Record makeItem(const QString &name, const QString &code = QString(), qint64 qty = 0,
                       const QString &group = QString())
{
    Record r(&itemsDef());
    r.setText(ITM::Name, name);
    r.setText(ITM::Code, code);
    r.setNumber(ITM::Qty, qty);
    r.setText(ITM::Group, group);
    return r;
}
