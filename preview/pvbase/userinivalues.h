#pragma once

// The numbers the user INI file keeps for viewing and printing reports, held
// to what the controls that set them allow. The file is outside input: a
// value edited by hand, or written by another version, is taken only within
// its control's range, so that what a window shows is what the preview and
// the printer use.

#include "pvbase/pvbase_export.h"

#include <QStringView>
#include <QtGlobal>

#include <array>

class IniFile;

// What the controls of the print defaults (and the Report Destination
// window's copies) allow; heldUserValue() holds a stored number to the same.
struct UserValueRange
{
    int low;
    int high;
};
inline constexpr UserValueRange CopiesRange{1, 999};
// A zoom percentage: a preset size, and any zoom of the preview.
inline constexpr UserValueRange ZoomPercentRange{25, 500};
// The zoom step sizes (%) the list offers, in its order.
inline constexpr std::array<int, 5> ZoomSteps{5, 10, 20, 25, 50};

enum class UserIniValue {
    Copies,         // CopiesRange; beyond either end: that end
    Switch,         // a check box: 0, else 1
    UpOption,       // 1 1up, 2 2up, 3 4up; anything else: 1
    BorderOption,   // 1 none, 2 boxed, 3 separated; anything else: 1
    OptionSequence, // the starting view, 1-4; anything else: 1
    FullPageSize,   // 1 full width, 2 full height, a ZoomPercentRange percentage; anything else: 100
    ThumbZoomSize,  // 1 best fit, a ZoomPercentRange percentage; anything else: 100
    ZoomStep,       // one of ZoomSteps; anything else: the fallback
    Colour,         // an RGB value, 0 to 0xFFFFFF; anything else: the fallback
};

// `stored` held to what its control allows (`fallback` where the kind says so).
PVBASE_EXPORT qint32 heldUserValue(UserIniValue kind, long long stored, qint32 fallback);

// The number `key` of `section` in `ini`, held as heldUserValue() says;
// `fallback` when the key is missing or not a number.
PVBASE_EXPORT qint32 readUserValue(const IniFile &ini, QStringView section, QStringView key, UserIniValue kind,
                                   qint32 fallback);
