#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

// Acting on the modal windows a call under test opens, the way a user
// answers them:
//
//   whenOpen<DestWindow>([&](DestWindow *w) { ...; w->printButton()->click(); });
//   QVR_REPORTPREVIEW(...); // runs the windows; the watcher answers the one it waits for
//
// whenOpen acts once, on the first window of type T (any modal window with
// QWidget) that is the active modal window, shown and active, and for
// which `ready` holds; a watcher that has not acted when its test function
// ends goes without acting.
//
// Each whenOpen also arms the modal guard for the rest of the test
// function: a modal window that an event loop keeps waiting on, unanswered,
// for the guard's patience (15 s) fails the test with its title and class,
// and is then closed so that the call under test returns and the test ends
// instead of hanging. A test that drives its modal windows another way arms
// the guard itself with armModalGuard().

namespace modalwatch_detail {

inline QByteArray runningTest()
{
    const char *function = QTest::currentTestFunction();
    const char *tag = QTest::currentDataTag();
    return QByteArray(function ? function : "") + '/' + QByteArray(tag ? tag : "");
}

} // namespace modalwatch_detail

class ModalGuard : public QObject
{
public:
    // How long a modal window may wait unanswered before the test fails.
    static constexpr int DefaultPatience = 15000;

    static ModalGuard &instance()
    {
        static QPointer<ModalGuard> guard;
        if (!guard)
            guard = new ModalGuard(qApp);
        return *guard;
    }

    void setPatience(int ms) { m_patience = ms; }

    // Watches the modal windows until the running test function ends.
    void arm()
    {
        m_test = modalwatch_detail::runningTest();
        m_window.clear();
        if (!m_tick.isActive())
            m_tick.start();
    }

private:
    explicit ModalGuard(QObject *parent)
        : QObject(parent)
    {
        m_tick.setInterval(50);
        connect(&m_tick, &QTimer::timeout, this, &ModalGuard::check);
    }

    void check()
    {
        if (modalwatch_detail::runningTest() != m_test) {
            m_tick.stop(); // that test is over
            return;
        }
        QWidget *w = QApplication::activeModalWidget();
        // Only a window an event loop waits on (its exec) can be left
        // unanswered; one a test shows and drives itself cannot.
        if (!w || QThread::currentThread()->loopLevel() == 0) {
            m_window.clear();
            return;
        }
        if (w != m_window) {
            m_window = w;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < m_patience)
            return;
        m_window.clear();
        const QString what = QStringLiteral("The modal window \"%1\" (%2) waited %3 ms and nobody answered it")
                                 .arg(w->windowTitle(), QString::fromLatin1(w->metaObject()->className()))
                                 .arg(m_patience);
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
        // Closed whatever it would rather do, so the call under test returns.
        if (auto *d = qobject_cast<QDialog *>(w))
            d->done(QDialog::Rejected);
        else if (!w->close())
            w->hide();
    }

    QTimer m_tick;
    int m_patience = DefaultPatience;
    QByteArray m_test;
    QPointer<QWidget> m_window; // the active modal window, since m_since
    QElapsedTimer m_since;
};

inline void armModalGuard() { ModalGuard::instance().arm(); }

// Acts once on the first modal window of type T for which `ready` holds.
template<typename T = QWidget>
void whenOpen(std::type_identity_t<std::function<bool(T *)>> ready, std::type_identity_t<std::function<void(T *)>> act)
{
    armModalGuard();
    auto *poll = new QTimer(qApp);
    const QByteArray test = modalwatch_detail::runningTest();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, test, ready, act] {
        if (modalwatch_detail::runningTest() != test) {
            poll->stop(); // that test is over
            poll->deleteLater();
            return;
        }
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || !w->isActiveWindow() || !ready(w))
            return;
        poll->stop();
        act(w);
        poll->deleteLater();
    });
    poll->start(5);
}

// Acts once on the first modal window of type T.
template<typename T = QWidget>
void whenOpen(std::type_identity_t<std::function<void(T *)>> act)
{
    whenOpen<T>([](T *) { return true; }, std::move(act));
}

// Acts once on the first modal window titled `title`.
inline void whenTitled(const QString &title, std::function<void(QWidget *)> act)
{
    whenOpen<QWidget>([title](QWidget *w) { return w->windowTitle() == title; }, std::move(act));
}
