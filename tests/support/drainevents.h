#pragma once

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>

// Runs the event loop until a marker posted now has come through twice, so
// that every event queued before it, and the work those events queued in
// turn, has been handled (deferred deletions too: the wait is QTRY's). Use it
// before asserting that something did NOT happen:
//
//   DRAIN_EVENTS();
//   QVERIFY(!list);
#define DRAIN_EVENTS() \
    do { \
        auto drained_ = std::make_shared<int>(0); \
        auto mark_ = std::make_shared<std::function<void()>>(); \
        *mark_ = [drained_, weak_ = std::weak_ptr<std::function<void()>>(mark_)] { \
            if (++*drained_ < 2) \
                if (auto again_ = weak_.lock()) \
                    QMetaObject::invokeMethod(qApp, *again_, Qt::QueuedConnection); \
        }; \
        QMetaObject::invokeMethod(qApp, *mark_, Qt::QueuedConnection); \
        QTRY_COMPARE(*drained_, 2); \
    } while (false)
