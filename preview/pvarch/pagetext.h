#pragma once

// The text printed on report pages, read back from their page-image files:
// the text scan, the page search, the page renumbering and the ASCII export.

#include "pvbase/pvbase.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include "pvarch/pvarch_export.h"

// One text of a page (an entry of the work queue).
struct PageText
{
    qint64 WQPOS = 0;  // position of the text's first byte in the page file, 1 = first byte
    QByteArray WQTEXT; // the text's bytes as stored (Windows-1252), full length
    qint16 WQY = 0;
    qint16 WQX = 0;
};

// The texts of a page image, read record by record (by record size; the
// rectangle of a text record is skipped exactly when its options say it is
// there). Texts at Y = 0 are left out. Sorted top to bottom, then left to
// right; with `byColumn` left to right, then top to bottom.
PVARCH_EXPORT QList<PageText> pageTexts(const QByteArray &file, bool byColumn = false);
// The same for a page file; false (and no texts) when it cannot be read.
PVARCH_EXPORT bool ExtractPageTexts(const QString &fileName, bool byColumn, QList<PageText> &texts);

// The page's texts joined in their order into one text of any length: one
// blank between texts, four before a text that starts a new column (by
// column only).
PVARCH_EXPORT QString pageSearchText(const QList<PageText> &texts, bool byColumn = false);
// Whether `needle` (trailing blanks ignored) occurs in `text`. With
// `wholeWord`, some occurrence must stand between word delimiters (blank
// ` . , ? : ; " ! ' and the characters of `addOnChars`) or the ends of the
// text; every occurrence is tried.
PVARCH_EXPORT bool textMatches(const QString &text, const QString &needle, bool matchCase, bool wholeWord,
                               const QString &addOnChars = QString());

// Scans a page file as plain bytes, in blocks of 32000 bytes with the 50
// bytes before each block carried over, for `needle`. Returns the position
// of the first occurrence (1 = first byte of the file), 0 when none. Without
// `matchCase` both sides are compared in upper case.
PVARCH_EXPORT qint64 quickScan(QIODevice &file, const QByteArray &needle, bool matchCase = true);

// The 34-character search group: the text (30 characters, blank-padded)
// followed by the four options match case, whole word, mark all and delete
// unmarked.
PVARCH_EXPORT QString searchGroup(const QString &text, bool matchCase = false, bool wholeWord = false,
                                  bool markAll = false, bool deleteUnmarked = false);

// The text written over the page-number placeholder: "n" or, with the
// connector form wanted and a connector given, "n <connector> mmmmm" (the
// count cut or blank-padded to five characters).
PVARCH_EXPORT QString PageNumberText(qint32 n, qint32 m, bool pageOfPage, const QString &connector);

// Walks the page files of `pages` by mode:
// "N" and "P" show the "Searching for Text" window, whose Cancel (or Esc)
// stops the search with the result found so far; "X" shows "Renumbering
// Pages", which runs to its end.
//  "N" search forward from the page after `position` (0: from page 1),
//  "P" search backward from the page before `position`: result the page
//      found; 0 or `position` when none was found (the user has been
//      told), except that a mark-all search that marked pages answers the
//      first of them without a message;
//  "S" reads page `position`'s texts into `workQueue`; result 1;
//  "R" renumbers all pages (`position` 0) or the pages from entry
//      `position` on as a document of their own; "X" as "R" for all pages;
//  "1" renumbers page `position` alone: result 1.
// For the renumbering modes `group` carries the placeholder. 0 when nothing
// was done (empty page queue, blank search text).
PVARCH_EXPORT qint32 QVR_TEXTSEARCH(PreviewSession &s, PreviewPageQueue &pages, const QString &mode,
                                    const QString &group, qint32 position,
                                    QList<PageText> *workQueue = nullptr);

// Writes the placeholder back at `position` of `file` after printing, only
// when the bytes there are still the number text that was written
// (`written`) and lie inside the file. Position 0 does nothing.
PVARCH_EXPORT void RestorePlaceholder(PreviewSession &s, const QString &file, qint64 position,
                                      const QByteArray &written);

// RestorePlaceholder for every position the last renumbering recorded in
// the session's RENUMQUEUE.
PVARCH_EXPORT void restorePlaceholders(PreviewSession &s);

// Writes the text of the pages to <folder>/<fileName> (full names of any
// length), lines ending in CR LF: texts whose Y lies within `rowCorrection`
// of a line's first text share its line; a text's column is
// columnCorrection x 0.0001 x X (a negative column counts as 0; a line grows
// as long as its texts need). Pages are separated by `pageSeparator` when it
// is not blank. exportAppends appends to an existing file. `progress`
// shows the "Exporting Pages" window, whose Cancel (or Esc) stops the
// export and leaves the file as it was. False when the file could not be
// written (the user has been told) or the export was cancelled.
PVARCH_EXPORT bool QVR_EXPORTASCII2(PreviewSession &s, PreviewPageQueue &pages, const QString &fileName,
                                    const QString &folder, qint16 columnCorrection, qint16 rowCorrection,
                                    const QString &pageSeparator, quint8 progress);
