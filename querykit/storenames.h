#pragma once

// Where the query store lives. The host hands references to its folder (the
// data path) and an optional file name through KV_SETQWFILEPATHS; the names
// are rebuilt from them before every use of the store, so the store follows
// the data path.

#include <QString>
#include <QtGlobal>

#include <optional>

// The library's own call of KV_SETQWFILEPATHS without references, made
// before each use of the store. `refMode` 1 rebuilds whenever a host
// reference is held; omitted, it always rebuilds.
void RefreshStoreNames(std::optional<quint8> refMode = quint8(1));

// The store's file: KVQW_FilePath followed by KVQW_FileName, or by
// "QUERIES.TPS" when the file name is blank. As built by the last refresh.
QString queryStoreFile();

// The full name of a table of the store as messages show it: the store's file
// followed by "\!" and the table's name ("/data/QUERIES.TPS\!KVQW_Queries").
QString storeTableFullName(const QString &tableName);

// Drops the references and blanks the names, as at library load.
void clearStoreNames();
