#pragma once

#include "appkit/splashbase.h"

namespace portdesk {

// The import/export program's splash window (splashbase.h): its picture,
// the maker's notice, "Web Site - " and "Email - " lines.
class SplashWindow : public SplashScreenBase
{
    Q_OBJECT
public:
    SplashWindow();
};

// The import/export program's About window ("&About Varnholt 32 Scrivet"):
// its picture, the maker's notice, the web address as a link and "Close".
class SplashWindow2 : public AboutBase
{
    Q_OBJECT
public:
    SplashWindow2();
};

} // namespace portdesk
