#pragma once

#include "appkit/appkit_export.h"

#include <QString>

// The field-definition strings that the browses of both programs hand to the
// query wizard library (KV_ADDFIELDSQUEUEDATA): one record of nine texts per
// queryable field (description, field type, name, picture, length, data
// type, control, lookup, options), each text ended by U+00A6 and each record
// by U+00AB. Names, pictures and lengths are the dictionary's
// (dictionary/pictures.h); the data type is 2 for a picture of a number or
// date, else 1. Built once; valid for the whole process.
APPKIT_EXPORT const QString &productsQueryFields(); // 48 fields
// The Products reports' own: the same 48 fields in the order of the record,
// four of them under other labels.
APPKIT_EXPORT const QString &productsReportQueryFields();
APPKIT_EXPORT const QString &customersQueryFields(); // 29 fields
APPKIT_EXPORT const QString &vendorsQueryFields();   // 31 fields
APPKIT_EXPORT const QString &pathsQueryFields();     // 2 fields: path name and description
