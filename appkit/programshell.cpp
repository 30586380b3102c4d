#include "programshell.h"

#include "appframe.h"
#include "appglobals.h"
#include "dictionary/dictionary.h"
#include "framework/dialogservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool g_endRequested = false;

constexpr std::array<int, 3> EndSignals = {SIGTERM, SIGHUP, SIGINT};

// A signal handler may do next to nothing: it writes the signal's number
// into a pipe whose reading end the event loop watches, and the end is
// made from there.
int g_signalPipe[2] = {-1, -1};
std::array<struct sigaction, EndSignals.size()> g_formerHandling = {};
QPointer<QSocketNotifier> g_signalWatch;
int g_endSignal = 0;

void noteEndSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe holds a signal to act on already.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

void endOnSignal()
{
    unsigned char numbers[16];
    int first = 0;
    for (ssize_t n; (n = ::read(g_signalPipe[0], numbers, sizeof numbers)) > 0;)
        first = first ? first : numbers[0];
    if (first == 0 || g_endSignal != 0)
        return;
    g_endSignal = first;
    g_endRequested = true;
    setUnattendedEnd(true);
    // No one may be there to answer (a shutdown, a closed terminal): the
    // frame ends without a question, and the windows go with it, each
    // window's long work stopped as its Cancel stops it. The end quits
    // every event loop, so a question or dialog open now goes away with
    // the answer that does least, as every later one gets it at once.
    // Before the frame runs, the program does not run it.
    if (AppFrame *frame = AppFrame::current())
        frame->endSession(false);
    QCoreApplication::exit(0);
}

void watchEndSignals()
{
    if (g_signalWatch || !QCoreApplication::instance())
        return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return; // the signals keep their default handling: they end the program at once
    }
    g_signalWatch = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_signalWatch, &QSocketNotifier::activated, g_signalWatch, [] { endOnSignal(); });
    struct sigaction noted = {};
    noted.sa_handler = noteEndSignal;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    for (size_t i = 0; i < EndSignals.size(); ++i)
        ::sigaction(EndSignals[i], &noted, &g_formerHandling[i]);
}

void stopWatchingEndSignals()
{
    if (g_signalPipe[0] < 0)
        return;
    for (size_t i = 0; i < EndSignals.size(); ++i)
        ::sigaction(EndSignals[i], &g_formerHandling[i], nullptr);
    delete g_signalWatch;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

} // namespace

QString startupFile(const QString &name) { return QDir(startupFolder()).filePath(name); }

void requestProgramEnd()
{
    g_endRequested = true;
    if (AppFrame *frame = AppFrame::current())
        QMetaObject::invokeMethod(frame, &AppFrame::endProgram, Qt::QueuedConnection);
}

bool programEndRequested() { return g_endRequested; }

void startProgramShell(const QString &iniName)
{
    g_endRequested = false;
    g_endSignal = 0;
    setUnattendedEnd(false);
    // The start-up folder, captured before anything resolves a file in it.
    startupFolder();
    // Help pages are named by keyword (helpwindow.h): nothing to set up.
    // Every message, the libraries' and the stock messages included, goes
    // through the one message service; whatever cannot go on ends the
    // program this one way.
    setProgramEndHandler([](const QString &) { requestProgramEnd(); });
    watchEndSignals();
    Glo::ini.setPath(startupFile(iniName));
}

void closeProgramShell()
{
    setProgramEndHandler({});
    stopWatchingEndSignals();
}

int programEndSignal() { return g_endSignal; }

void endByProgramEndSignal()
{
    if (g_endSignal == 0)
        return;
    ::signal(g_endSignal, SIG_DFL);
    ::raise(g_endSignal);
}
