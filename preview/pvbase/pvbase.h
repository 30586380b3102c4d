#pragma once

// The preview manager's shared data: the settings group a report hands in,
// the page queue it owns, the working state unpacked from the group, the
// printer set-up, the shared queues and texts, and the six shared functions.
//
// All of it lives in one PreviewSession per call of the preview manager: the
// entry that a program calls makes the session, every library works on that
// session only, and it is gone when the call returns. Two reports therefore
// never see each other's state.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class ArchiveFile;

#include "pvbase/pvbase_export.h"

// Destination codes.
enum PreviewDestination : quint8 {
    DestinationCancelled = 0,
    DestinationPreview = 1,
    DestinationPrint = 2,
    DestinationPrintAtEnd = 3, // a value of PVGRPT_DEST only
    DestinationCancelledArchived = 10,
    DestinationPreviewArchived = 11,
    DestinationPrintArchived = 12,
};

// The page queue a report owns: the full names of its page-image files in
// page order (kept at full length). The preview manager reads it, renames,
// adds and removes entries, and deletes the files at clean-up.
struct PVBASE_EXPORT PreviewPageQueue
{
    QStringList files;
    // Set by the entries from bit 20h of PVGOPTIONS1 of the last group handed
    // in with this queue: the clean-up keeps the files and the queue.
    bool keepPageFiles = false;

    qsizetype size() const { return files.size(); }
    bool isEmpty() const { return files.isEmpty(); }
    void append(const QString &file) { files.append(file); }
    void clear() { files.clear(); }
};

// The 1288-byte settings group (PreviewParameterGroup). Strings are held as
// given; toBytes() writes them blank-padded and cut to their field widths.
struct PVBASE_EXPORT PreviewParameterGroup
{
    static constexpr int Size = 1288;

    quint8 PVGOPTIONS1 = 0, PVGOPTIONS2 = 0, PVGOPTIONS3 = 0, PVGOPTIONS4 = 0;
    quint8 PVGOPTIONS5 = 0, PVGOPTIONS6 = 0, PVGOPTIONS7 = 0;
    quint8 PVGADJUST2UP = 0, PVGADJUST4UP = 0;
    QString PVGARCFILENAME;   // 20
    QString PVGARCPATH;       // 80
    quint8 PVGTIMERCOUNT = 0;
    quint8 PVGPRINTCOUNT = 0;
    quint8 PVGRPT_DEST = 0;
    QString PVGPROCEDURENAME; // 30
    QString PVGREPORTTITLE;   // 30
    QString PVGINIFILENAME;   // 30
    qint16 PVGSTARTPAGE = 0;
    QString PVGPOPFILL;       // 20
    QString PVGSTRINGTEXT;    // 20
    QString PVGCONNECTORTEXT; // 10
    QString PVGSAVEPREFIX;    // 4
    QString PVGSAVEPATH;      // 80
    qint16 PVGCOLCORRECTION = 0;
    quint8 PVGROWCORRECTION = 0;
    QString PVGEXPORTFILENAME; // 20
    QString PVGEXPORTPATH;     // 80
    QString PVGEXPORTPAGESEP;  // 80
    QString PVGADDONCHRLIST;   // 20
    qint32 PVGNEWPALETTE = 0;
    QString PVGRESTOREHELP;    // 80
    quint8 PVGPUPMOUSEAREA = 0;
    QString PVGPUPCURSOR;      // 1
    QString PVGPUPFPSTRING;    // 160
    QString PVGPUPFPEQUATES;   // 10
    QString PVGPUPTNSTRING;    // 160
    QString PVGPUPTNEQUATES;   // 10
    QString PVGPUPTNSELECTS;   // 10
    QString PVGPUPTZSTRING;    // 160
    QString PVGPUPTZEQUATES;   // 10
    QString PVGDEVEXTERNAL;    // 12
    qint32 PVGDEVHOTKEY = 0;
    qint16 PVGCOPIES = 0;
    quint8 PVGUPCOUNT = 0;
    quint8 PVGBORDERTYPE = 0;
    QString PVGDIALOGTITLE;    // 20
    qint32 PVGUPWIDTH2 = 0, PVGUPHEIGHT2 = 0;
    qint16 PVGUPPAPER2 = 0;
    qint32 PVGUPWIDTH4 = 0, PVGUPHEIGHT4 = 0;
    qint16 PVGUPPAPER4 = 0;
    QString PVGHELPFILE;       // CSTRING(81)

    // The group as its 1288 bytes (little-endian numbers, Windows-1252 text).
    QByteArray toBytes() const;
    // The group read from bytes; a shorter array reads as if blank-filled.
    static PreviewParameterGroup fromBytes(const QByteArray &bytes);
};

// The working state unpacked from the option bytes, and the values of one
// print run. Booleans unpacked from a bit hold the masked bit (test for
// nonzero); the two inverted ones hold 1 or 0.
struct InternalGroup
{
    quint8 PVIARCHIVEDPAGES = 0, PVINOEXITCONFIRM = 0, PVIEXPORTAPPEND = 0, PVISELECTPRINTER = 0;
    quint8 PVISCROLLPAGE = 0, PVINOSEARCH = 0, PVINOMARKBUTTONS = 0;
    quint8 PVINODEFAULTSBUTTON = 0, PVINOHELPBUTTON = 0, PVINOTHUMBNAILS = 0, PVINOPRINTONE = 0;
    quint8 PVINOCOPIES = 0, PVINOCOLLATE = 0, PVINOREVERSE = 0, PVINODUPLEX = 0;
    quint8 PVIALLOWNUP = 0, PVIREVERSE2UP = 0, PVISEARCHBYCOLUMN = 0, PVIRENUMBER = 0;
    quint8 PVIPAGEOFPAGE = 0, PVISAVEWMF = 0, PVISAVEWMFEARLY = 0, PVISAVEWMFPROGRESS = 0;
    quint8 PVIEXPORT = 0, PVIEXPORTEARLY = 0, PVIEXPORTPROGRESS = 0, PVINOCANCEL = 0;
    quint8 PVIPAGESLOCKED = 0, PVIQUICKPRINT = 0, PVIDIRECTPRINT = 0, PVINOARCHIVE = 1;
    quint8 PVICALLERPOPUPS = 0, PVISHOWDEVBUTTON = 0, PVIDEVBUTTONALT = 0, PVIDUPLEX = 0;
    quint8 PVICOLLATE = 0, PVIFORWARDORDER = 1, PVIKEEPCALLERPRINT = 0, PVIPRINTERDIALOGFLAG = 0;
    quint8 PVIALLOWEXPORT = 0, PVIOWNPAGENUMBER = 0, PVIALLOWMEMORIZE = 0, PVI4UPORDER = 0;
    quint8 PVIALLOWQUICKSEARCH = 0, PVIQUICKRENUMBER = 0, PVIUSEREPORTSETTINGS = 0;
    quint8 PVIPARAM5 = 0, PVIPRINTERCHANGED = 0;
    qint32 PVIZOOMVALUE = 0;
    QString PVIPRINTERNAME, PVIPRINTERPORT;
    quint8 PVIPRINTTOFILE = 0;
    QString PVIOUTPUTFILE; // full length
    qint32 PVIPAGECOUNT = 0;
    quint8 PVIMARKEDONLY = 0;
    QString PVIPRINTMODE; // "FULL" or "1"; blank
    quint8 PVICANORIENT = 0, PVICANPAPER = 0, PVICANPAPERHEIGHT = 0, PVICANPAPERWIDTH = 0;
    quint8 PVICANCOPIES = 0, PVICANDUPLEX = 0;
    quint8 PVILANDSCAPE = 0;
    qint16 PVIPAPER = 0, PVIPAPERHEIGHT = 0, PVIPAPERWIDTH = 0;
    quint8 PVIPRINTREMAIN = 0;
    QString PVITITLE1, PVITITLE2, PVITITLE3;
    quint8 PVICALLERPRINTS = 0;
    QString PVISEARCHTEXT;
    quint8 PVIARCHIVEOP = 0, PVIOPENFAILED = 0, PVIQUICKSEARCH = 0;
};

// The printer set-up taken from the report when the pages are handed over.
struct PrnSetupGroup
{
    qint16 PSGPAPER = 0, PSGPAPERHEIGHT = 0, PSGPAPERWIDTH = 0;
    qint16 PSGCOPIES = 0, PSGPAPERBIN = 0, PSGPROP7B0B = 0;
    quint8 PSGPRINTTOFILE = 0;
    QString PSGOUTPUTFILE; // full length
    QString PSGDEVICE, PSGPORT;
};

struct MarkedPage
{
    qint32 TNPAGE = 0; // position in the page queue, 1-based
    QString TNFILE;    // full length
};

struct ButtonTexts
{
    QString OK = QStringLiteral("&OK"), CANCEL = QStringLiteral("&Cancel"),
            CHANGE = QStringLiteral("C&hange"), DELETE = QStringLiteral("&Delete"),
            HELP = QStringLiteral("&Help");
};

// The state of one call of the preview manager and the shared functions.
class PVBASE_EXPORT PreviewSession
{
public:
    PreviewSession();
    ~PreviewSession();
    PreviewSession(const PreviewSession &) = delete;
    PreviewSession &operator=(const PreviewSession &) = delete;

    PreviewParameterGroup global; // GLOBALGROUP
    InternalGroup internal;        // INTERNALGROUP
    PrnSetupGroup prnSetup;        // PRNSETUPGROUP
    QList<MarkedPage> marked;      // TNQUEUE
    QList<qint32> markQueue;       // MARKQUEUE
    QStringList renumQueue;        // RENUMQUEUE (RNTEXT)
    QList<QByteArray> renumWritten; // the number text written at each RENUMQUEUE position
    QStringList renumFiles;        // the page file of each RENUMQUEUE position
    QStringList saveQueue;         // SAVEQUEUE (full names)
    ButtonTexts buttonText;
    QString trnPath;               // the translation INI; blank: English texts
    qint16 onePageOfPage = 0;
    qint16 printerSetDuplex = 0;
    qint32 gRequest = 0, gResponse = 0;
    QString entryString;           // what the last QVR_ENTRYPOINT was given

    // The text of `key` in `section` of the translation INI, or `english`
    // when the file, section or key is missing.
    QString text(const QString &section, const QString &key, const QString &english) const;

    // --- The six shared functions
    // Announces a call; `text` is the caller's optional string.
    void QVR_ENTRYPOINT(const QString &text = QString());
    // Opens the archive into `file`: with `inUse` 1 the archive in use
    // (PVGARCPATH and PVGARCFILENAME; created when missing), with 0 the
    // archive `sourceName` (never created). Sets PVIOPENFAILED and answers
    // false when it cannot be opened.
    bool QVR_CHECKOPEN(ArchiveFile &file, quint8 inUse, const QString &sourceName = QString());
    // The archive in use, opened without creating it (a missing archive
    // sets PVIOPENFAILED and answers false).
    bool openExistingArchive(ArchiveFile &file);
    // Why the last open of an archive failed.
    QString archiveOpenError() const;
    // The stored name of the archive in use.
    QString archiveName() const;
    // A new, empty page-image file that exists; its full name ("" when none
    // could be made). The files live in a folder of this session's own,
    // deleted with the session when empty.
    QString QVR_NEWPAGE();
    // Rebuilds the page files of the archived runs whose header IDs stand
    // in MARKQUEUE, in that order, each run's pages in page order, and
    // appends their names to `pages`. Every page image is read with the
    // metafile reader's checks first: when a run cannot be read or one of
    // its page images is damaged, the archive warning is shown, the files
    // made by this call are deleted and `pages` is left as it was.
    // Returns the number of pages added (0 on failure). `option` is kept
    // for callers and changes nothing.
    qint32 QVR_RETRIEVEREPORT(PreviewPageQueue &pages, quint8 option);
    // Folder "|" file name of a full file name (either separator accepted).
    static QString QVR_SPLITFILE(const QString &fullName);
    // Tells the user that an archive operation failed; `error` (when
    // given) says why.
    void QVR_ARCWARNING(quint8 afterError, const QString &error = QString());

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The help page of a help keyword of the preview manager ("~Predestination").
PVBASE_EXPORT void showPreviewHelp(const QString &keyword);

// A path with "/" separators (both separators are accepted as input).
PVBASE_EXPORT QString previewPath(const QString &path);
// A folder with a trailing "/" unless blank.
PVBASE_EXPORT QString previewFolder(const QString &folder);
