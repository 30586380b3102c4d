#pragma once

// The import/export program's work file "dorvad": one data file in the
// start-up folder holding the program's seven work tables, their per-file
// objects and the relations between them.
//
//   SourceF     the fields of the import source record shown, one row each
//   DestF       the destination fields of the running import, with the
//               source field mapped to each
//   SUBIM       the mapped field pairs of the saved import maps; the table
//               has the empty name (SQL table "!")
//   ImpLayt     the saved import maps
//   outlayt     the saved export field selections
//   subotlayt   the fields of the saved export selections
//   exportsels  the field list of the export form
//
// Every key compares text ignoring case and leaves out records whose key
// fields are all blank or zero. Field and key numbers are constants per
// prefix: SOF::DESC, IMPL::k_sysid ...

#include "dictionary/dictionary.h"
#include "runtime/storeerror.h"

#include <QList>
#include <QString>

namespace SOF {
enum Field : int { SEQ, DESC, TYPE, STARTPOS, LENGTH };
enum Key : int { k_seq, K_Startpos };
} // namespace SOF

namespace DES {
enum Field : int { SEQ, DESC, DESTFSEQ, DESTFDESC, TYPE, OVERRIDE };
enum Key : int { k_seq, k_desc };
} // namespace DES

namespace SUBIM {
enum Field : int { SYSID, SOURCESEQ, DESTFSEQ };
enum Key : int { k_sysid, k_DestfSeq };
} // namespace SUBIM

namespace IMPL {
enum Field : int { SYSID, FILENAME, SOURCEFILE, TYPE };
enum Key : int { k_sysid, k_Filename };
} // namespace IMPL

namespace OTLY {
enum Field : int { FILENAME, TYPE, DESCRIPTION, NUMBER };
enum Key : int { k_number, k_filename };
} // namespace OTLY

namespace SOTLY {
enum Field : int { NUMBER, FIELD };
enum Key : int { k_number };
} // namespace SOTLY

namespace EXS {
enum Field : int { FIELDNAME, FIELDDESC, TAGGED };
enum Key : int { k_FieldName };
} // namespace EXS

// The declarations (static; valid for the whole process).
const TableDef &sourceFDef();    // SOF, 67-byte record; k_seq primary, auto-numbered
const TableDef &destFDef();      // DES, 125-byte record; k_seq primary (not auto-numbered)
const TableDef &subimDef();      // SUBIM, 12-byte record
const TableDef &impLaytDef();    // IMPL, 99-byte record, memo DESCRIPTION of 1000; k_sysid auto-numbered
const TableDef &outlaytDef();    // OTLY, 68-byte record; k_number auto-numbered
const TableDef &subotlaytDef();  // SOTLY, 44-byte record
const TableDef &exportselsDef(); // EXS, 81-byte record

// One table of the work file: its declaration and its name within the file.
struct WorkTable
{
    const TableDef *def;
    QString table;
};
// The seven tables in the order the work file lists them.
const QList<WorkTable> &workTables();

// The stored name of the work file: "dorvad" in the start-up folder (the
// store adds ".tps").
QString workFileName();

// The per-file objects of the work tables, bound by WorkFileInit and dropped
// by DictionaryKill (null outside that span). Each table is created when an
// open finds it missing (the file too when it is the first).
extern FileAccess *SourceFAccess;
extern FileRelations *SourceFRelations;
extern FileAccess *DestFAccess;
extern FileRelations *DestFRelations;
extern FileAccess *SUBIMAccess;
extern FileRelations *SUBIMRelations;
extern FileAccess *ImpLaytAccess;
extern FileRelations *ImpLaytRelations;
extern FileAccess *outlaytAccess;
extern FileRelations *outlaytRelations;
extern FileAccess *subotlaytAccess;
extern FileRelations *subotlaytRelations;
extern FileAccess *exportselsAccess;
extern FileRelations *exportselsRelations;

// Sets up the work tables' objects after DictionaryInit (opens nothing):
// each relation object runs its writes in one transaction; a saved import
// map's rows in SUBIM and a saved export selection's rows in subotlayt follow
// their parent (deleted with it, renumbered with it), and opening a child
// through its relation object opens its parent too. The outside files of the
// import wizards are set up here as well (outsidefiles.h). ProgramStart runs
// DictionaryInit, then this; at the end WorkFileKill, then DictionaryKill.
void WorkFileInit();
// Drops the outside files' objects; the work tables' objects go with
// DictionaryKill.
void WorkFileKill();

// Creates the work file and each of its tables that is missing, leaving the
// tables already there as they are; opens nothing. The result of the first
// failure, nothing reported (a table that still cannot be made is reported
// by its file object when it is opened).
StoreError WorkFileCreateTables();
