#pragma once

// What the tests of the query browses of both programs share: a data path in
// a temporary folder with the dictionary open, an MDI frame and its host, the
// scripted dialogs, and the query wizard driven by hand.
#include "appkit/querybrowse.h"
#include "appkit/querytexts.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browsemodel.h"
#include "framework/browseview.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "mdiframe.h"
#include "procedurewindows.h"
#include "querykit/querykit.h"

#include <QAccessible>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A display string or entry as a screen reader reads it: its name and its
// text. A shown value is heard as "prompt: value": the prompt is given.
inline QStringList said(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    QAccessibleTextInterface *text = a ? a->textInterface() : nullptr;
    if (!text)
        return {};
    QString name = a->text(QAccessible::Name);
    const QString value = text->text(0, text->characterCount());
    if (!value.isEmpty() && name.endsWith(QStringLiteral(": ") + value))
        name.chop(value.size() + 2);
    return {name, value};
}

// The shown button of `window` whose accessible name is `name`; null when none.
inline QPushButton *visibleButton(QWidget *window, const QString &name)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->accessibleName() == name && b->isVisibleTo(window))
            return b;
    return nullptr;
}

// Field `field` of each listed row, top to bottom.
inline QStringList listed(QueryBrowseWindow *w, int field)
{
    QStringList out;
    for (int i = 0; i < w->list()->rows(); ++i)
        out << w->list()->model()->record(i).text(field);
    return out;
}

// Call initTestCase() from the test's initTestCase(), init() and cleanup()
// from the test's own.
struct QueryBrowseFixture
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DialogScript> script;
    std::unique_ptr<MdiFrame> frame;
    WindowHost *host = nullptr;

    void initTestCase()
    {
        SetQueryWizardTexts();
        KV_SETQWFILEPATHS(std::nullopt, [] { return dataPath(); });
    }

    // False when the frame did not become active.
    bool init()
    {
        dir = std::make_unique<QTemporaryDir>();
        script = std::make_unique<DialogScript>();
        setStartupFolder(dir->path());
        DictionaryInit();
        QDir(dir->path()).mkpath(QStringLiteral("data"));
        setDataPath(dir->filePath(QStringLiteral("data")) + QLatin1Char('/'));
        SetDataFileNames();
        frame = std::make_unique<MdiFrame>();
        host = &frame->host;
        return frame->showActive();
    }

    // Closes everything; what the scripted dialogs found amiss (empty: nothing).
    QString cleanup()
    {
        setShellOpener(nullptr);
        const QString problems = script->report();
        script->clear();
        if (host)
            host->closeAll();
        frame.reset();
        host = nullptr;
        DictionaryKill();
        script.reset();
        dir.reset();
        return problems;
    }

    // The browse of `member` started in the host; null when it did not open.
    QueryBrowseWindow *open(const QueryBrowseMember &member, int request = RequestNone)
    {
        auto *w = new QueryBrowseWindow(member, request);
        return host->start(w) ? w : nullptr;
    }

    ProcedureWindow *windowNamed(const QString &procedure) const { return ::windowNamed(*host, procedure); }

    // Runs the query wizard from the Query button with a query typed by hand
    // (not saved).
    void typeQuery(QueryBrowseWindow *w, const QString &query)
    {
        QVERIFY(w->queryButton()->isEnabled());
        w->queryButton()->click();
        QTRY_VERIFY(windowNamed(QStringLiteral("BrowseQBE2")));
        QPushButton *insert = visibleButton(windowNamed(QStringLiteral("BrowseQBE2")), QStringLiteral("Insert"));
        QVERIFY(insert);
        insert->click();
        QTRY_VERIFY(windowNamed(QStringLiteral("KV_QWIZARD")));
        ProcedureWindow *wizard = windowNamed(QStringLiteral("KV_QWIZARD"));
        QTRY_VERIFY(visibleButton(wizard, QStringLiteral("Manual")));
        visibleButton(wizard, QStringLiteral("Manual"))->click();
        auto *text = wizard->findChild<QPlainTextEdit *>();
        QVERIFY(text);
        text->setPlainText(query);
        script->answerMessage(QStringLiteral("Save Query"), MessageAnswer::No);
        visibleButton(wizard, QStringLiteral("Finish"))->click();
        QTRY_VERIFY(!windowNamed(QStringLiteral("KV_QWIZARD")));
        QTRY_COMPARE(w->queryText(), query);
    }
};
