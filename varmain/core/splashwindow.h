#pragma once

#include "appkit/splashbase.h"

// The main program's splash window (splashbase.h).
class SplashWindow : public SplashScreenBase
{
    Q_OBJECT
public:
    SplashWindow();
};

// The main program's About window ("&About Varnholt 32 Scrivet"), with the
// maker's web and e-mail texts.
class SplashWindow2 : public AboutBase
{
    Q_OBJECT
public:
    SplashWindow2();
};
