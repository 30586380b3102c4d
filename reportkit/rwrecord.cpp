/*
 * Converts between the RwRecord buffer and the store's generic Record, using the declaration built
 * once by rwTableDef(), and splits a report name across DESC_1 and DESC_2. Fields are addressed by
 * their RW::Field index, so the declaration's field order, the enum and the copy loops over the
 * nine grouping flags must all stay in step.
 */
#include "rwrecord.h"

// DESC_1 is padded to 15 so that DESC_2 always starts in column 16: DESC_1 "Sales" and DESC_2 "by
// Region" give "Sales" plus 10 blanks plus "by Region". With DESC_2 blank, the padding is clipped
// away again.
QString RwRecord::description() const { return clipped(DESC_1.leftJustified(RW::Desc1Width, u' ') + DESC_2); }

void RwRecord::setDescription(const QString &name)
{
    // A 20-character name keeps its first 15 characters in DESC_1 and its last 5 in DESC_2;
    // anything past 40 is dropped.
    const QStringView whole = QStringView(name).left(RW::Desc1Width + RW::Desc2Width);
    DESC_1 = clipped(whole.left(RW::Desc1Width));
    DESC_2 = clipped(whole.mid(RW::Desc1Width));
}

bool RwRecord::sameValues(const RwRecord &o) const
{
    // The copy takes o's rowId and version, so the defaulted == then compares only the stored
    // field values.
    RwRecord a = *this;
    a.rowId = o.rowId;
    a.version = o.version;
    return a == o;
}

const TableDef &rwTableDef()
{
    // Built on the first call only, as a function-local static, and shared by every Record made
    // from it afterwards.
    static const TableDef def = [] {
        TableDef d;
        d.label = QStringLiteral("RWReport");
        d.prefix = QStringLiteral("RW");
        auto text = [](const char *name, int size) {
            return FieldDef{QLatin1String(name), FieldType::String, size, 0};
        };
        auto number = [](const char *name, FieldType type) { return FieldDef{QLatin1String(name), type, 0, 0}; };
        // The order must match RW::Field, because every access is by index; the assert checks only
        // the count. The nine Byte flags from GHEAD_1 to GSUPPRESS must stay consecutive, for the
        // copy loops below.
        d.fields = {number("SYSID", FieldType::Long),
                    text("VIEWCLASS", RW::ViewClassWidth),
                    text("FORMATSTR", ReportKitWidth::FormatText),
                    text("SORTORDER", ReportKitWidth::SortOrder),
                    text("DESC_1", RW::Desc1Width),
                    text("DESC_2", RW::Desc2Width),
                    number("GHEAD_1", FieldType::Byte),
                    number("GHEAD_2", FieldType::Byte),
                    number("GFOOT_1", FieldType::Byte),
                    number("GFOOT_2", FieldType::Byte),
                    number("GPAGE_1", FieldType::Byte),
                    number("GPAGE_2", FieldType::Byte),
                    number("GTOTAL_1", FieldType::Byte),
                    number("GTOTAL_2", FieldType::Byte),
                    number("GSUPPRESS", FieldType::Byte),
                    text("NAME", RW::FontNameWidth),
                    number("SIZE", FieldType::UShort),
                    number("BOLD", FieldType::Byte),
                    number("ITALIC", FieldType::Byte),
                    number("EXTOPT", FieldType::Long),
                    number("EXTID", FieldType::Long)};
        Q_ASSERT(d.fields.size() == RW::FieldCount);
        // K__ is the unique key over SYSID; AllocateReportId reads it backwards to find the
        // highest identifier.
        KeyDef sysId;
        sysId.name = QStringLiteral("K__");
        sysId.description = QStringLiteral("System Ident Key");
        sysId.fields = {RW::SYSID};
        sysId.unique = true;
        sysId.primary = true;
        // K_EXT and K_DESC leave unique and primary unset; the list order below must match
        // RW::Key.
        KeyDef ext;
        ext.name = QStringLiteral("K_EXT");
        ext.fields = {RW::EXTID};
        KeyDef desc;
        desc.name = QStringLiteral("K_DESC");
        desc.fields = {RW::VIEWCLASS, RW::DESC_1};
        d.keys = {sysId, ext, desc};
        return d;
    }();
    return def;
}

namespace {

// The grouping flags in field order: GHEAD_1, GHEAD_2, GFOOT_1, ...
std::array<quint8 *, 9> breakFlags(BreakGroup &g)
{
    // The order must equal the field order GHEAD_1 to GSUPPRESS, since the callers store flag i in
    // field RW::GHEAD_1 + i.
    return {&g.GHEAD[0], &g.GHEAD[1],  &g.GFOOT[0],  &g.GFOOT[1], &g.GPAGE[0],
            &g.GPAGE[1], &g.GTOTAL[0], &g.GTOTAL[1], &g.GSUPPRESS};
}

} // namespace

Record toStoreRecord(const RwRecord &r)
{
    Record rec(&rwTableDef());
    rec.setNumber(RW::SYSID, r.SYSID);
    rec.setText(RW::VIEWCLASS, r.VIEWCLASS);
    rec.setText(RW::FORMATSTR, r.FORMATSTR);
    rec.setText(RW::SORTORDER, r.SORTORDER);
    rec.setText(RW::DESC_1, r.DESC_1);
    rec.setText(RW::DESC_2, r.DESC_2);
    // A copy, because breakFlags needs a non-const group and r is const.
    BreakGroup g = r.BRKGRP;
    const auto flags = breakFlags(g);
    for (int i = 0; i < int(flags.size()); ++i)
        rec.setNumber(RW::GHEAD_1 + i, *flags[size_t(i)]);
    rec.setText(RW::NAME, r.FONTGRP.NAME);
    rec.setNumber(RW::SIZE, r.FONTGRP.SIZE);
    rec.setNumber(RW::BOLD, r.FONTGRP.BOLD);
    rec.setNumber(RW::ITALIC, r.FONTGRP.ITALIC);
    rec.setNumber(RW::EXTOPT, r.EXTOPT);
    rec.setNumber(RW::EXTID, r.EXTID);
    // Carried so that an update can be refused when the stored row's version has moved on since it
    // was read.
    rec.setRowId(r.rowId);
    rec.setVersion(r.version);
    return rec;
}

RwRecord fromStoreRecord(const Record &rec)
{
    RwRecord r;
    // Numbers come back from the store and are narrowed to the widths of RwRecord's fields.
    r.SYSID = qint32(rec.number(RW::SYSID));
    r.VIEWCLASS = rec.text(RW::VIEWCLASS);
    r.FORMATSTR = rec.text(RW::FORMATSTR);
    r.SORTORDER = rec.text(RW::SORTORDER);
    r.DESC_1 = rec.text(RW::DESC_1);
    r.DESC_2 = rec.text(RW::DESC_2);
    const auto flags = breakFlags(r.BRKGRP);
    for (int i = 0; i < int(flags.size()); ++i)
        *flags[size_t(i)] = quint8(rec.number(RW::GHEAD_1 + i));
    r.FONTGRP.NAME = rec.text(RW::NAME);
    r.FONTGRP.SIZE = quint16(rec.number(RW::SIZE));
    r.FONTGRP.BOLD = quint8(rec.number(RW::BOLD));
    r.FONTGRP.ITALIC = quint8(rec.number(RW::ITALIC));
    r.EXTOPT = qint32(rec.number(RW::EXTOPT));
    r.EXTID = qint32(rec.number(RW::EXTID));
    r.rowId = rec.rowId();
    r.version = rec.version();
    return r;
}
