#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The two 8-bit character sets of outside files: the Windows "ANSI" set
// (Windows-1252) in which import and export files are written by default,
// and the DOS "OEM" set (code page 850, Multilingual Latin 1) that the
// "OEM to ANSI" and "Convert ANSI to OEM" options choose. Text inside the
// program is Unicode; these functions stand at the edge where bytes of a
// file become text and back.
namespace CodePage {

enum class Set { Ansi, Oem };

// Every byte becomes one character: bytes below 0x80 are ASCII; the five
// bytes that Windows-1252 leaves undefined become the control characters of
// the same number, as Windows itself decodes them.
QString decode(QByteArrayView bytes, Set set);

// One byte per character. A character that the set cannot hold becomes "?".
QByteArray encode(QStringView text, Set set);

// Text that was decoded as ANSI but was written in the OEM set, read again
// as OEM: the runtime's conversion of a text from OEM to ANSI. Characters
// outside the ANSI set stay as they are.
QString convertOemToAnsi(QStringView text);

} // namespace CodePage
