#pragma once

// The display texts of the library: every text its windows and messages show,
// handed over by the host through KV_SETQWDISPLAYTEXT. All are blank until a
// host sets them.

#include <QString>
#include <QtGlobal>

#include <span>

// Ids of the texts the library's own code names (the windows name the rest
// by number, in the order of their controls).
namespace QwText {
enum Id : int {
    LoadErrorTitle = 31,
    LoadErrorText = 32,
    InvalidQueryTitle = 33,
    InvalidQueryText = 34,
    OverwriteTitle = 35,
    OverwriteText = 36,
    NoLongerValidTitle = 37,
    NoLongerValidText = 38,
    RestrictedTitle = 39,
    RestrictedText = 40,
    SaveTitle = 41,
    SaveText = 42,
    AbsoluteValuesCheck = 161,
    CaseSensitiveCheck = 162,
    FieldListProgress = 300,
    ConversionProgress = 301,
    AllRecordsEntry = 302,
    CustomQueryEntry = 303,
};
} // namespace QwText

struct DisplayTextSlot
{
    int id;
    int width;           // characters; 0 for a font size (a BYTE)
    int secondWidth = 0; // width of the line under a check box (ids 161, 162)
};

// The 124 ids of the table, in id order.
std::span<const DisplayTextSlot> displayTextTable();

// The text stored under `id`, without trailing blanks; blank for an unknown
// id. For ids 1-12 the operator name, for 161 and 162 the check-box caption.
QString displayText(int id);
// The line under the check box of id 161 or 162; blank otherwise.
QString displayTextSecondLine(int id);
// The font size of id 72, 74, 76, 78, 80, 219 or 244; 0 (the designed size)
// when none was set or the text was no number.
quint8 displayFontSize(int id);
// The clipped name of operation code 1-12; blank for any other code.
QString operatorName(int code);

// Blanks every text and font size, as at library load.
void clearDisplayTexts();
