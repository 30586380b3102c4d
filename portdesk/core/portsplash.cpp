#include "portsplash.h"

namespace portdesk {

namespace {

const QString programName = QStringLiteral("Varnholt 32 Scrivet Import/Export");

} // namespace

SplashWindow::SplashWindow()
    : SplashScreenBase(programName)
{ }

SplashWindow2::SplashWindow2()
    : AboutBase(programName, false)
{
    // The About window's link is the address alone.
    const QString address = QString::fromUtf16(Maker::webAddress);
    webText()->setText(address);
    webText()->setAccessibleName(address);
}

} // namespace portdesk
