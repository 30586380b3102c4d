#include "splashwindow.h"

namespace {

const QString programName = QStringLiteral("Varnholt 32 Scrivet");

} // namespace

SplashWindow::SplashWindow()
    : SplashScreenBase(programName)
{ }

SplashWindow2::SplashWindow2()
    : AboutBase(programName, true)
{ }
