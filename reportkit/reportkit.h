#pragma once

// The user report wizard library: report definitions kept per view class, the
// column, sort and grouping queues a host report exchanges with the library,
// and (later) the windows and the run-time report builder.
//
// Everything a host may call is declared here and marked REPORTKIT_EXPORT; the
// library is built with hidden visibility, so nothing else is reachable.
// All calls run on the caller's thread (the GUI thread for the windows); the
// library keeps one set of state per process and does not serialise it.

#include "report/report.h"
#include "runtime/messageservice.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

class ProcedureWindow;
class WindowHost;

// Internal names are not exported; the tests link the library's internals
// (reportkit_internal).
#include "reportkit/reportkit_export.h"

// ---------------------------------------------------------------------------
// Queues and the break group. The host owns them and passes them by reference;
// the library changes them only during a call and keeps no reference.

// Widths of the queue fields, in characters (texts longer than these are cut
// where the library fills an entry).
namespace ReportKitWidth {
constexpr int Desc = 29;         // DESC, CSTRING(30)
constexpr int Name = 39;         // NAME, CSTRING(40)
constexpr int KeyDesc = 40;      // KEYDESC, STRING(40)
constexpr int SortOrder = 255;   // KEYSORT and a stored sort order, CSTRING(256)
constexpr int FormatText = 4095; // a stored column list, CSTRING(4096)
constexpr int Description = 40;  // a definition's name
} // namespace ReportKitWidth

// The kinds a column's TOTAL takes in the column queue. In the list of
// available fields TOTAL is NumericNoTotal for a numeric field, Plain otherwise.
enum ColumnTotalKind : qint32 {
    ColumnPlain = 0,
    ColumnNumericNoTotal = -1,
    ColumnTotal = -2,
    ColumnAverage = -3,
    ColumnBreakLevel1 = 1, // the column is the first sort field and breaks the report
    ColumnBreakLevel2 = 2,
};

// One field a report may print, or one column of a report.
struct TQRPTFIELD
{
    QString DESC;               // heading as users see it; names the column in a column list
    qint32 FLDEQUATE = 0;       // the host's template control for the field (0: break-only column)
    QString NAME;               // the field's name in the host's terms, "PRO:Description"
    qint32 TOTAL = ColumnPlain; // see ColumnTotalKind
    friend bool operator==(const TQRPTFIELD &, const TQRPTFIELD &) = default;
};
using RptFieldQueue = QList<TQRPTFIELD>;

// One field a report may be sorted on.
struct TQFIELD
{
    QString DESC;
    QString NAME;
    quint8 ISSTRING = 0; // nonzero: a text field, whose sort may ignore case
    friend bool operator==(const TQFIELD &, const TQFIELD &) = default;
};
using SortFieldQueue = QList<TQFIELD>;

// One predefined sort order ("Product Name" = "UPPER(PRO:Description)").
struct TQSORTORDER
{
    QString KEYDESC;
    QString KEYSORT; // a sort order text: expressions separated by commas
    friend bool operator==(const TQSORTORDER &, const TQSORTORDER &) = default;
};
using SortOrderQueue = QList<TQSORTORDER>;

// The grouping options of a report, 9 bytes as stored with a definition.
// Element 0 of each pair belongs to break level 1 (the first sort field),
// element 1 to level 2. A flag is set when nonzero.
struct BreakGroup
{
    std::array<quint8, 2> GHEAD{};  // group heading with the group's value
    std::array<quint8, 2> GFOOT{};  // group footing with the group's value
    std::array<quint8, 2> GPAGE{};  // new page after the group
    std::array<quint8, 2> GTOTAL{}; // group totals
    quint8 GSUPPRESS = 0;           // suppress the detail rows

    // True when any heading, footing, page or total flag of `level` (1 or 2) is set.
    bool levelFlagged(int level) const
    {
        const int i = level - 1;
        return GHEAD[i] || GFOOT[i] || GPAGE[i] || GTOTAL[i];
    }
    // True when any of the eight level flags is set (GSUPPRESS does not count).
    bool anyLevelFlag() const { return levelFlagged(1) || levelFlagged(2); }
    friend bool operator==(const BreakGroup &, const BreakGroup &) = default;
};
static_assert(sizeof(BreakGroup) == 9, "the break group is stored as 9 bytes");

// ---------------------------------------------------------------------------
// Messages. Every message and question of the library goes through the
// process's message service (runtime/messageservice.h), so tests script the
// library's questions like any other; when the library cannot go on it ends
// the program through programCannotGoOn.

// ---------------------------------------------------------------------------
// Exports.

// Names the report definition file. With no name, or a blank one, the file is
// "RWReport" (resolved like any stored name: ".tps" added, relative to the
// start-up folder); otherwise the name is taken whole. The main program passes
// its data path followed by "/RWReport.tps"; while no data path is chosen that
// is just "/RWReport.tps", and then the library touches no file until a later
// call names a real one. A doubled separator between the path and the file
// name still means the file in that folder.
// Opens, closes and checks nothing: a file open at the time keeps its old name
// until it is closed and opened again.
REPORTKIT_EXPORT void REPWIZINIT(const QString &name = QString());

// Empties `columns`, then appends one column for every tilde-delimited
// description of `formatText` that names a field of `availableFields` (compared
// exactly, trailing blanks aside, after cutting it to 29 characters). A column
// takes DESC, FLDEQUATE and NAME of its field; its TOTAL is ColumnTotal when
// "|+|" follows the closing tilde, ColumnAverage when "|@|" does, but only for
// a field whose TOTAL is nonzero (numeric); otherwise the field's own TOTAL.
// Descriptions that name no field are skipped. Reads stored column lists and
// list-box column formats alike.
REPORTKIT_EXPORT void BUILDCQ(const QString &formatText, const RptFieldQueue &availableFields, RptFieldQueue &columns);

// ---------------------------------------------------------------------------
// Run-time report builder. All four act on the report that is the target of
// run-time creation (Report::setTarget), which the host sets before URINIT
// and clears after its last URADJUST; with no target they do nothing. They
// keep no state between calls. Bands and controls are created under the
// numbers of ReportBuilderNumber, which the host report must leave free.

namespace ReportBuilderNumber {
constexpr int Break1 = 500; // break structure of level 1
constexpr int GroupHead1 = 501;
constexpr int GroupFoot1 = 502;
constexpr int Break2 = 503; // inside Break1
constexpr int GroupHead2 = 504;
constexpr int GroupFoot2 = 505;
constexpr int Detail = 506;      // one line per record
constexpr int GrandTotals = 507; // made when the host names no band for the grand totals
constexpr int ColumnBase = 1000; // column n: detail n, heading n+2000, totals n+3000, n+4000, n+5000
} // namespace ReportBuilderNumber

// Creates the group bands the break group asks for and the detail band 506.
REPORTKIT_EXPORT void URINIT(BreakGroup &group);
// Creates the controls of the column named `fieldName` (the first entry of
// `columns` with that NAME), showing `fieldVariable`: its detail value, its
// heading in band `HeaderBand`, its totals, and the group identifiers of a
// break column. `DetailBand` names the band of the grand totals (0: band 507
// is made and its number stored here); `ControlCount` counts the columns
// made so far (the host starts it at 0). A name no column carries changes
// nothing.
REPORTKIT_EXPORT void URINITCONTROL(RptFieldQueue &columns, const ReportVariable &fieldVariable,
                                    const QString &fieldName, qint32 &DetailBand, qint32 HeaderBand, BreakGroup &group,
                                    qint32 &ControlCount);
// Lays the columns out left to right; a column that passes the body's width
// turns the report to landscape (the body, `FixedControlA` and
// `FixedControlB` as much wider as the sheet turned is, 2500 on Letter; the
// body as much shorter and `FixedControlB` as much higher); past a landscape
// body "Maximum Page Width Exceeded" is shown once and the later columns are
// hidden. A column placed across the body's right edge is cut at it. Then
// sizes the group bands like the detail band.
REPORTKIT_EXPORT void URPOST(RptFieldQueue &columns, qint32 FixedControlA, qint32 FixedControlB, BreakGroup &group);
// Follows a change of the report's width since `oldWidth`: mode 1 moves
// `control` right by half the change, 2 by the change, 3 widens it by the
// change; other modes, or no change, do nothing.
REPORTKIT_EXPORT void URADJUST(qint32 control, qint32 oldWidth, quint8 AdjustMode);

// The windows. Each is called as a blocking call through the host's
// WindowHost: it is shown as a subwindow, `caller` (null: the frame) is
// disabled until it ends, and then `then` runs with the outcome. `then` never
// runs once the caller has closed. The call keeps copies of what it is given.

// What a host offers one report family.
struct ReportFieldLists
{
    RptFieldQueue availableFields; // every field the report may print
    SortFieldQueue sortFields;     // the fields it may be sorted on
    SortOrderQueue sortOrders;     // its predefined sort orders
    // False: the host passes no sort fields, and the format wizard shows its
    // Layout page alone (no Back and Next).
    bool withSortPages = true;
};

// A report's layout as a host keeps it.
struct ReportLayout
{
    RptFieldQueue columns; // the columns in print order (see ColumnTotalKind)
    QString sortOrder;     // a sort order text; blank: the report's default order
    BreakGroup breaks;
    QString description; // the chosen definition's name (URBROWSE)
};

// Results of REPORTWIZARD other than a stored definition's RW:SYSID.
enum ReportWizardResult : qint32 { ReportWizardCancelled = 0, ReportWizardApplied = -1 };

// The format wizard: Layout (columns, totals, averages), Sort Order (default,
// predefined or designed) and Grouping (break levels, suppressed details).
// `applyMode` nonzero: a host report's one-off layout ("&Apply"; Save and
// Save As store it as a definition of `viewClass`, `reportId` > 0 naming the
// definition Save writes over). `applyMode` 0: the custom-reports chooser
// edits the definition in the library's record buffer and stores it itself.
// `then` receives ReportWizardCancelled (Cancel or closed: the sort order is
// the one passed in, the columns and break group keep the user's changes),
// ReportWizardApplied, or the RW:SYSID of the definition Save or Save As
// stored, with the layout: after Apply or a save, the columns carry the break
// levels of the sort order (break-only columns appended).
REPORTKIT_EXPORT void REPORTWIZARD(WindowHost &host, ProcedureWindow *caller, const ReportFieldLists &lists,
                                   quint8 applyMode, qint32 reportId, const QString &viewClass,
                                   const ReportLayout &layout,
                                   std::function<void(qint32 result, const ReportLayout &layout)> then);

// The custom-reports chooser of `viewClass` (compared without regard to
// case): lists its definitions by name, creates, copies, modifies, renames and
// deletes them. `then` receives the RW:SYSID of the chosen definition with
// its layout (columns built from the stored column list with the break fields
// marked, its sort order, break group and name), or 0 when the window was
// closed without a choice. The library's record buffer then holds the whole
// definition.
REPORTKIT_EXPORT void URBROWSE(WindowHost &host, ProcedureWindow *caller, const ReportFieldLists &lists,
                               const QString &viewClass,
                               std::function<void(qint32 sysId, const ReportLayout &layout)> then);
