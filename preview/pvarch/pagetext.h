#pragma once

// The search of the text printed on report pages, and the one walk over a
// report's page files that serves it, the renumbering and the ASCII export.

#include "pvarch/pagescan.h"
#include "pvbase/pvbase.h"

#include <QList>

#include "pvarch/pvarch_export.h"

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

// The 34-character search group: the text (30 characters, blank-padded)
// followed by the four options match case, whole word, mark all and delete
// unmarked.
PVARCH_EXPORT QString searchGroup(const QString &text, bool matchCase = false, bool wholeWord = false,
                                  bool markAll = false, bool deleteUnmarked = false);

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
                                    const QString &group, qint32 position, QList<PageText> *workQueue = nullptr);
