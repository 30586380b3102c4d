#pragma once

// The outside files of the import wizards: plain files named by process-wide
// texts that the wizards set, read again each time a file opens.
//
//   ImpFile    the comma-separated source (Glo_transferfile), read with
//              CsvReader (csvreader.h): a record of up to Csv::MaxColumns
//              columns of up to Csv::MaxColumnChars characters
//   DB3        the dBase III or IV source table (Glo_transferfile), read with
//              DBaseReader: header, field descriptors and records as
//              dbaseformat.h lays them out
//   DBM        its memo file (Glo_memofile), read with DBaseMemoReader
//   DupesFile  the duplicates text file (Glo_dupefilename, "DUPES.TXT" when
//              the wizard opens): lines of at most DupesLineChars characters
//
// A relative name lies in the start-up folder, where the program works.

#include "dictionary/dictionary.h"
#include "runtime/messageservice.h"
#include "runtime/storeerror.h"

#include <QFile>
#include <QString>
#include <QStringView>

// File names set by the import wizards (source file, or export target) and
// read when the files open; whole, never cut short.
extern SharedText Glo_transferfile;
extern SharedText Glo_memofile;
extern SharedText Glo_dupefilename;

// Characters of one line of the duplicates file; a longer line is cut.
inline constexpr int DupesLineChars = 100;

// The file object of one outside file: knows the file's current name, opens
// and closes it, and reports failures with the framework's stock messages
// (%File the current name). Every call returns a StoreCode (0 = done).
class OutsideFile
{
public:
    enum class Use {
        Read,   // a source: opened for reading, never created
        Create, // the duplicates file: made new when opened and put in
                // place of any file of that name (openOwnTextFile), others
                // may read it meanwhile
    };

    OutsideFile(const SharedText &storedName, Use use)
        : m_storedName(storedName)
        , m_use(use)
    { }
    OutsideFile(const OutsideFile &) = delete;
    OutsideFile &operator=(const OutsideFile &) = delete;

    // The name as the variable holds it now (trailing blanks removed).
    QString name() const;
    // Where that name lies: a relative name in the start-up folder.
    QString path() const;
    // %File of messages: the current name.
    QString fileNameText() const { return name(); }
    bool create() const { return m_use == Use::Create; }

    // Opens the file under its current name; later calls only count a use.
    // FileNotFound for a blank name or a missing source, AccessDenied when the
    // system refuses it, FileSystemError otherwise (detail: the system's
    // text). Nothing is reported here: the wizards word their own messages
    // about a source, or call report().
    [[nodiscard]] int open();
    // Closes on last use.
    void close();
    bool isOpen() const { return m_uses > 0; }
    // The open file, for the readers of csvreader.h and dbasereader.h.
    QFile &file() { return m_file; }

    // Adds one line (CR LF ended, ANSI) to the open file, cut to
    // DupesLineChars characters. FileNotOpen, or FileSystemError when the
    // write fails.
    [[nodiscard]] int appendLine(QStringView line);

    StoreError lastError() const { return m_lastError; }
    // Shows stock message `number` about `error` with %File the current name.
    MessageAnswer report(int number, const StoreError &error);
    // Closes the file whatever its use count.
    void shutdown();

private:
    int keep(const StoreError &e)
    {
        m_lastError = e;
        return e.code;
    }

    const SharedText &m_storedName;
    Use m_use;
    QFile m_file;
    int m_uses = 0;
    StoreError m_lastError;
};

// The four objects, bound by WorkFileInit and dropped by WorkFileKill (null
// outside that span).
extern OutsideFile *ImpFileAccess;
extern OutsideFile *DB3Access;
extern OutsideFile *DBMAccess;
extern OutsideFile *DupesFileAccess;

// Sets up the four objects (opens nothing); WorkFileInit runs it.
void OutsideFilesInit();
// Closes any of them still open and drops them.
void OutsideFilesKill();
