#pragma once

#include "runtime/runtime_export.h"

#include <QString>

// Result codes of the record store, each with its fixed number and text.
// Windows and libraries test these numbers.
namespace StoreCode {
enum : int {
    Ok = 0,
    FileNotFound = 2,        // the data file, or the table in it, does not exist
    AccessDenied = 5,        // refused by another open's share mode, or a write to a read-only open;
                             // or an INI file that cannot be read
    FileLocked = 32,         // a lock or transaction could not be had within its wait
    RecordNotAvailable = 33, // no current record / nothing at that position
    RecordNotFound = 35,     // no record with that key value
    FileNotOpen = 37,
    DuplicateKey = 40,             // the write would duplicate a unique key
    KeysNeedRebuilding = 46,       // opened, but the keys do not match the declaration
    InvalidRecordDeclaration = 47, // the stored layout or structure number differs;
                                   // or a text would change an INI file's layout
    FileAlreadyOpen = 52,
    RecordChanged = 89,   // changed (or deleted) by another station since it was read
    FileSystemError = 90, // SQLite or the operating system failed; see detail
    Cancelled = 93,       // a long operation stopped by its progress callback
};
} // namespace StoreCode

// The text of a result code ("Creates Duplicate Key").
RUNTIME_EXPORT QString storeErrorText(int code);

// The store's error: the error of Result<T> (result.h), which every function
// that can fail returns (the store, the open routine, the libraries' file
// code): ok() or a code of StoreCode with its text, plus
// - detail: SQLite's or the system's message for FileSystemError, the key's
//   name ("LOO:KEYCATEGORY") for DuplicateKey, else usually empty;
// - key: the index of the refusing key for DuplicateKey, else -1.
// (Exported by the attribute's own spelling: RUNTIME_EXPORT's cannot follow
// [[nodiscard]] in a class head.)
struct [[nodiscard, gnu::visibility("default")]] StoreError
{
    int code = StoreCode::Ok;
    QString detail;
    int key = -1;

    StoreError() = default;
    StoreError(int c, QString d = QString(), int k = -1)
        : code(c)
        , detail(std::move(d))
        , key(k)
    { }

    bool ok() const { return code == StoreCode::Ok; }
    // "Creates Duplicate Key"
    QString text() const { return storeErrorText(code); }
    // The text with its detail: "File System Error (disk I/O error)".
    QString message() const;
};
