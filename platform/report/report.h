#pragma once

#include "report/report_export.h"

#include "runtime/decimal.h"
#include "runtime/result.h"
#include "runtime/wmf.h"

#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class QPageLayout;
class QFont;
class PageFiles;

// The report engine: a report of numbered bands and controls, filled by the
// host one band at a time, paginated, totalled and broken into groups, and
// written page by page as page images (placeable Windows metafiles) into a
// folder of its own. Lengths are thousandths of an inch throughout.

// A value a control shows, asked for at the moment the control is printed:
// the stored form (a plain decimal for numbers, a day number for dates).
using ReportVariable = std::function<QString()>;

// Windows paper codes and the sheets they stand for (portrait).
namespace ReportPaper {
constexpr int Letter = 1;
constexpr int Legal = 5;
constexpr int A4 = 9;
constexpr int UserSize = 256; // a size of its own (Report::setSheetSize)
// What every page the program's reports write keeps clear of marks along
// each edge of its sheet: Letter's right margin, 0.25 in, the unprintable
// border of most printers.
constexpr int ClearMargin = 250;
// Portrait size of a paper code; Letter for an unknown code.
REPORT_EXPORT QSize size(int code);
REPORT_EXPORT QPageSize::PageSizeId pageSizeId(int code);
// The paper code of a page size (Letter when it has none).
REPORT_EXPORT int codeFor(QPageSize::PageSizeId id);
} // namespace ReportPaper

struct REPORT_EXPORT ReportFont
{
    QString face = QStringLiteral("Arial");
    int points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    quint32 color = 0; // 0xRRGGBB
    Wmf::Font toWmf() const;
    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

// The font that draws a page image's font: the face the page names
// ("Arial" is drawn with the metric-compatible Liberation Sans, "MS Sans
// Serif" with the desktop's sans), sized in logical units, with no
// optional ligatures, so that printed text reads back as stored.
REPORT_EXPORT QFont reportFont(const Wmf::Font &font);

// The width, in thousandths of an inch, that `text` takes on a page in `font`.
REPORT_EXPORT int reportTextWidth(const ReportFont &font, const QString &text);
// The width, in thousandths of an inch, of the widest text `picture` shows
// in `font` (Picture::fullWidthTexts); 0 for a text picture and for a text
// that is no picture.
REPORT_EXPORT int widestValueWidth(const QString &picture, const ReportFont &font);

enum class BandKind {
    PageHeader,  // printed on each page just before its first band
    PageFooter,  // printed when a page ends
    Detail,      // printed when the host asks
    Break,       // a break structure: groups of records with the same value
    GroupHeader, // inside a break: printed when a group starts
    GroupFooter, // inside a break: printed when a group ends
    Totals,      // printed once at the end, after the last group closed
};

enum class ControlKind {
    String,     // a fixed text
    Variable,   // a value through a picture
    PageNumber, // the number of the page, through a picture
    Total,      // sum or average of a value
    Text,       // wrapped text over several lines, clipped at the bottom of its box (see runOn)
    Box,        // a rectangle with an optional caption
    Line,       // from (x, y) to (x + width, y + height)
    Image,      // a page image scaled into the control's rectangle
};

enum class TotalKind { Sum, Average };
enum class Alignment { Left, Center, Right };

class ReportBand;

class ReportControl
{
public:
    int number = 0;
    ControlKind kind = ControlKind::String;
    QRect rect;   // within the band
    QString text; // String text, Box caption, Image file name
    // Image: the page image already read, drawn in place of reading `text`
    // again (so that what was checked is what is drawn).
    std::shared_ptr<const Wmf::Document> image;
    ReportVariable variable; // Variable, Text (when set), Total's value
    QString picture;         // Variable, PageNumber, Total ("" shows the text as it is)
    ReportFont font;
    Alignment alignment = Alignment::Left;
    bool transparent = true;
    bool hidden = false;
    // Text in a band of the body: the lines that do not fit the box go on
    // below it, down to the bottom of the body, and then on pages of their
    // own in the same column under the page header, so that every line
    // prints once (empty lines at its end take no room). The next band
    // follows the last line on the page the band began on, or starts a new
    // page after pages of the text's own. Off: the text ends at the bottom
    // of its box.
    bool runOn = false;
    // Totals: counted whenever one of `tallyBands` prints (empty: every
    // detail band), reset after the footer of break `resetBreak` (0: never).
    TotalKind totalKind = TotalKind::Sum;
    QList<int> tallyBands;
    int resetBreak = 0;
    ReportBand *band = nullptr;

    // The text the control shows now (totals as counted so far).
    QString currentText(int pageNumber) const;

private:
    friend class Report;
    Decimal m_sum;
    qint64 m_count = 0;
    QString m_snapshot; // value in the last printed record (group footers)
};

class REPORT_EXPORT ReportBand
{
public:
    int number = 0;
    BandKind kind = BandKind::Detail;
    // Page header and footer: position on the sheet; others: x within the
    // body. A height below 0 takes the height of the band's controls.
    QRect rect{0, 0, 0, -1};
    bool hidden = false;
    bool newPageAfter = false; // group footers: the page ends after it
    ReportVariable groupBy;    // break structures: a group lasts while this stays the same
    ReportBand *parent = nullptr;
    QList<ReportBand *> children;
    QList<ReportControl *> controls;

    int height() const;

private:
    friend class Report;
    bool m_open = false;
    QString m_value;
};

// One report. Build its bands and controls, open() it, print() bands while
// records are read, close() it at the end of the data; every finished page
// is a page-image file whose full name is appended to pages().
class REPORT_EXPORT Report
{
public:
    Report();
    ~Report(); // deletes the page files unless they were handed over
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // --- layout
    int paper() const { return m_paper; }
    void setPaper(int code);
    bool landscape() const { return m_landscape; }
    void setLandscape(bool on);
    // The sheet as laid out: the paper in its orientation.
    QSize sheet() const;
    // A sheet of its own size (portrait, thousandths of an inch) in place of
    // the paper code's; an empty size goes back to the paper code.
    void setSheetSize(const QSize &portrait) { m_sheetSize = portrait; }
    // The sheet a fixed layout is made for (in the report's orientation;
    // empty: none). On a sheet narrower or lower than that, every page is
    // drawn smaller, in proportion, so that what the layout keeps inside the
    // design sheet's clear margin (ReportPaper::ClearMargin) stays inside
    // the sheet's; the layout's own lengths (where pages break) stay as
    // they are.
    QSize designSheet() const { return m_designSheet; }
    void setDesignSheet(const QSize &sheet) { m_designSheet = sheet; }
    // The scale pages are drawn at now: 1, or below 1 when the sheet within
    // its clear margin is narrower or lower than the design sheet's.
    double drawingScale() const;
    // The body: where detail, group and totals bands go.
    QRect body() const { return m_body; }
    void setBody(const QRect &body) { m_body = body; }
    ReportFont defaultFont;
    QString title; // the job name when printed

    // Appends a band inside `parent` (nullptr: the report). A number already
    // in use, or 0, gives the band no number (0).
    ReportBand *addBand(int number, BandKind kind, ReportBand *parent = nullptr);
    // Appends a control to `band`, in the report's default font.
    ReportControl *addControl(int number, ControlKind kind, ReportBand *band);
    ReportBand *band(int number) const;
    ReportControl *control(int number) const;
    const QList<ReportBand *> &topBands() const { return m_top; }

    // The report that run-time creation adds to (nullptr: none).
    static Report *target();
    static void setTarget(Report *report);

    // --- run
    // The failures of a run are FileSystemError with the message for the
    // user as their detail, a report that is not open FileNotOpen, and a
    // band that cannot be printed RecordNotFound (neither with a detail).
    //
    // Prepares a new run: a fresh folder for the page files. FileSystemError
    // when the folder cannot be made.
    Result<> open();
    bool isOpen() const { return m_isOpen; }
    // Prints a detail band (or a totals band) with the values current now;
    // breaks, headers and footers follow from it. A failure when the band
    // is not printable or a page could not be written (the last such page).
    Result<> print(int bandNumber);
    Result<> print(ReportBand *band);
    // Ends the page being filled (its footer prints and its file is written).
    Result<> endPage();
    // End of data: open groups close innermost first, the totals bands
    // print, and the last page ends. The page files stay until the report
    // is destroyed or they are handed over.
    Result<> close();
    // The last page of this run that could not be written (Ok while every
    // page was): for a host whose printing runs where it cannot see the
    // results, as a report window's record process.
    const StoreError &pageError() const { return m_pageError; }
    // Pages started in this run.
    int pageNumber() const { return m_pageNumber; }
    QStringList pages() const;
    // Called with each new page file's full name.
    std::function<void(const QString &)> onPage;
    // The page files leave with their owner: they are deleted when the
    // returned object is, not with the report.
    std::unique_ptr<PageFiles> takePages();
    // Deletes this run's page files (a run that ends without hand-over).
    void discardPages();

private:
    struct Cursor;
    void clear();
    Result<> place(ReportBand *band, bool snapshot);
    void startPage();
    void drawBand(ReportBand *band, QPoint origin, int clipBottom, bool snapshot);
    void drawControl(const ReportControl *c, QPoint origin, int clipBottom, bool snapshot);
    QList<ReportBand *> breaksAround(ReportBand *band) const;
    Result<> closeGroups(int from);
    void tally(const ReportBand *band);
    void takeSnapshots();
    void collect(ReportBand *band, QList<ReportBand *> *out) const;
    // Prints the lines of run-on texts that did not fit their page on pages
    // of their own.
    Result<> printRunOn();

    int m_paper = ReportPaper::Letter;
    QSize m_sheetSize;
    QSize m_designSheet;
    double m_drawScale = 1; // drawingScale() of the page being filled
    bool m_landscape = false;
    QRect m_body{500, 1250, 7500, 9000};
    QList<ReportBand *> m_top;
    QList<ReportBand *> m_bands;       // every band, in creation order
    QList<ReportControl *> m_controls; // every control, in creation order
    // run state
    bool m_isOpen = false;
    bool m_pageOpen = false;
    int m_pageNumber = 0;
    int m_y = 0;
    StoreError m_pageError;
    std::unique_ptr<PageFiles> m_files;
    std::unique_ptr<Wmf::Writer> m_writer;
    QList<ReportBand *> m_openBreaks;
    // The lines of run-on texts still to print, and where the lowest line
    // of the band just drawn ends.
    struct RunOn
    {
        const ReportControl *control = nullptr;
        QRect rect; // the control on the page it began on
        QStringList lines;
    };
    QList<RunOn> m_runOn;
    int m_runOnBottom = 0;
};

// The page files of one run, in a folder of their own under the system's
// temporary folder, held by a lock file while their owner lives. Deleting
// the object deletes the files and the folder.
class REPORT_EXPORT PageFiles
{
public:
    // Makes the folder; isValid() tells whether that worked.
    PageFiles();
    ~PageFiles();
    bool isValid() const;
    QString folder() const;
    // Writes the next page's bytes to a new file; its full name, or
    // FileSystemError with the reason when it could not be written.
    Result<QString> write(const QByteArray &bytes);
    const QStringList &files() const { return m_files; }
    // Forgets a file (its new owner deletes it).
    void release(const QString &file) { m_files.removeAll(file); }
    // Deletes the folders that runs which ended without cleaning up (a
    // crash) left in the temporary folder; the folders of live runs stay.
    // Returns how many were deleted.
    static int sweepStale();
    static QString folderPrefix();

private:
    struct Private;
    std::unique_ptr<Private> d;
    QStringList m_files;
};

// Draws one page image onto `painter`, scaled to fill `target` (in the
// painter's coordinates), after filling it white. The one drawing path of
// preview, thumbnails, printing, n-up sheets and PDF. A page that cannot be
// read is drawn blank; the result says whether it could be read.
// `placed`, when given, receives where each text landed in the painter's
// device coordinates (for highlighting found texts).
struct PlacedText
{
    QString text;
    QRectF deviceRect;
};
REPORT_EXPORT bool paintPage(const QString &pageFile, QPainter &painter, const QRectF &target,
                             QList<PlacedText> *placed = nullptr);
REPORT_EXPORT bool paintPage(const Wmf::Document &page, QPainter &painter, const QRectF &target,
                             QList<PlacedText> *placed = nullptr);

// Where a page image goes on a sheet printed in full-page mode, in the
// printer's device pixels (its page layout `layout` at `resolution` dots per
// inch): the whole sheet while the printer's unprintable border (the
// layout's minimum margins) is no wider than the clear margin every page
// keeps (ReportPaper::ClearMargin); beyond that, the page drawn smaller, in
// proportion, and moved no further than needed, so that everything within
// its clear margin lies in the printable area.
REPORT_EXPORT QRectF pageOnSheet(const QPageLayout &layout, int resolution);
// Draws one page image on a printed sheet, where pageOnSheet() puts it; a
// blank name draws a blank sheet. False when the page could not be read.
REPORT_EXPORT bool paintPageOnSheet(const QString &pageFile, QPainter &painter, const QPageLayout &layout,
                                    int resolution);
// Reads a page image to print, whole, before anything of it is drawn, so
// that a page that cannot be printed is known before its sheet is begun: a
// blank name reads as a blank page (a document without records);
// FileSystemError with the reason as its detail when the file is missing,
// cut short or damaged.
REPORT_EXPORT Result<Wmf::Document> readSheetPage(const QString &pageFile);
// Draws a page image that readSheetPage() read where pageOnSheet() puts it;
// a page without records draws a blank sheet.
REPORT_EXPORT void paintPageOnSheet(const Wmf::Document &page, QPainter &painter, const QPageLayout &layout,
                                    int resolution);

// Plays a metafile's records onto a painter whose coordinates are the
// file's logical units (paintPage() sets that up).
void playMetafile(const Wmf::Document &page, QPainter &painter, QList<PlacedText> *placed = nullptr);

// The natural size of a page image, from its header (8500 x 11000 when the
// file has none or cannot be read).
REPORT_EXPORT QSize pageSize(const QString &pageFile);
