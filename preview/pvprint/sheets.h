#pragma once

// Print lists and n-up sheets: the entries a print job sends (a page, or a
// sheet of two or four pages), their copies and order, and the rendering of
// a sheet through the report engine's image controls into a page image.

#include "pvbase/pvbase.h"
#include "runtime/result.h"
#include "runtime/wmf.h"

#include <QLine>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <memory>

class Report;
class ReportBand;
class ReportControl;

// One entry of a print list: the page files of its slots (one slot for a
// 1-up page, two or four for a sheet). A blank slot prints nothing; an
// entry whose slots are all blank is a blank page or sheet.
using PrintEntry = QStringList;

bool isBlankEntry(const PrintEntry &entry);

// The pages two or four to a sheet, in page order; the last sheet's free
// slots stay blank. `perSheet` 1 gives one entry per page.
QList<PrintEntry> buildSheets(const QStringList &pages, int perSheet);

// The order in which the `n` entries of a list print, by the copies,
// collation and order settings of `s` (indices into the list; -1 stands for
// a blank entry). `printerCopies`: the printer makes the copies itself, so
// the list holds each entry once. With both sides printed (duplex, not
// to a file), every copy made in the list starts on a sheet of its own: a
// copy of an odd count gets a blank entry after it, and copies not collated
// repeat each front and back pair, so no entry is ever printed on both
// sides of one sheet. Sets copies to 1 when the list holds the copies
// or the job goes to a file.
QList<int> printOrder(PreviewSession &s, int n, bool toFile, bool printerCopies);

// The entries a print run sends: the pages one, two or four to an entry,
// ordered and multiplied by printOrder(); printed on both sides (not to a
// file), a list of more than one entry gets a blank last entry when its
// count is odd, so backs and fronts pair up.
QList<PrintEntry> printList(PreviewSession &s, const QStringList &pages, int perSheet, bool toFile, bool printerCopies);

// Where the pages of a sheet go. Lengths are thousandths of an inch; slot
// rectangles and lines are within the page area, which starts at (600, 600)
// of the sheet.
struct SheetLayout
{
    int perSheet = 2;
    bool landscape = false; // the sheet is printed in landscape
    QSize paper;            // the sheet upright (portrait)
    QSize sheet;            // the sheet as printed (paper, turned when landscape)
    QRect area;             // the page area on the sheet
    double scale = 0;
    QRect place[4];
    QLine vertical, horizontal;                                  // the separator lines
    bool separatorVertical = false, separatorHorizontal = false; // which show with separated borders
};

// 2-up: the two pages side by side on a landscape sheet, or one above the
// other on a portrait sheet; `natural` is the natural size of the first page.
SheetLayout twoUpLayout(int width, int height, int adjust, bool sideBySide, const QSize &natural);
// 4-up on a sheet of `width` x `height` (upright; turned when `landscape`);
// `downFirst`: the pages run down, then across.
SheetLayout fourUpLayout(int width, int height, int adjust, bool landscape, bool downFirst, const QSize &natural);

// The sheet settings of a session for 2-up (`perSheet` 2) or 4-up.
struct SheetSettings
{
    int perSheet = 2;
    bool landscape = false;
    int paperCode = 0; // 0: a paper of its own size (`paper`)
    QSize paper;       // upright
    int border = 1;    // 1 none, 2 boxed, 3 separated
};
SheetSettings sheetSettings(const PreviewSession &s, int perSheet);

// Renders sheets: a report whose detail band holds the separator lines
// (controls 2 and 3) and, for each slot, an image control and its box
// (4 and 5, 6 and 7, ...). Each sheet printed becomes a page image.
class SheetRenderer
{
public:
    explicit SheetRenderer(const SheetSettings &settings);
    ~SheetRenderer();
    SheetRenderer(const SheetRenderer &) = delete;
    SheetRenderer &operator=(const SheetRenderer &) = delete;

    // Lays the sheet out for pages of the first page's natural size (the
    // first non-blank slot of `entries`). `adjust` in thousandths.
    void layOut(const QList<PrintEntry> &entries, int adjust, bool downFirst);
    const SheetLayout &layout() const { return m_layout; }

    // The page image of one sheet, drawn from `pages` (the pages of `sheet`
    // as read, in its order; a slot without one reads its file); the
    // report's failure (Report::open(), print()) when it could not be
    // written. The file lives until the next render() or the renderer goes.
    Result<QString> render(const PrintEntry &sheet, const QList<std::shared_ptr<const Wmf::Document>> &pages = {});

private:
    SheetSettings m_settings;
    SheetLayout m_layout;
    std::unique_ptr<Report> m_report;
    ReportBand *m_band = nullptr;
    ReportControl *m_vertical = nullptr, *m_horizontal = nullptr;
    ReportControl *m_images[4] = {}, *m_boxes[4] = {};
    QString m_last;
};

// The work on a page list before it prints: the marked pages only, the
// page numbers, the saved metafiles and the text export, as the session
// asks. Copies and order are left to printOrder(). Returns the files of the
// pages a print of the marked pages leaves out, which are to be removed
// (removePageFiles()) once the pages have been printed; none when they stay
// (Print && Remain, or the report keeps its page files).
QStringList preparePages(PreviewSession &s, QStringList &pages);
// Removes page files; a file that cannot be removed stays.
void removePageFiles(const QStringList &files);
