#pragma once

#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "mdiframe.h"
#include "namedcontrols.h"
#include "portdesk/core/portstart.h"
#include "portdesk/core/workfile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// What the import wizards' tests share: a frame over a fresh folder that is
// the start-up folder and the data path, the dictionary and the work file
// open, and the scripted dialog service.
class ImportWizardFixture
{
protected:
    // Before each test; `warning` is the exclusive-access warning setting.
    bool openFrame(int warning)
    {
        m_frame = std::make_unique<MdiFrame>();
        if (!m_frame->showActive())
            return false;
        m_script = std::make_unique<DialogScript>();
        setStartupFolder(m_frame->dir.path());
        setDataPath(m_frame->dir.path() + u'/');
        SetDataFileNames();
        DictionaryInit();
        WorkFileInit();
        Glo_impwarning = warning;
        return true;
    }
    // After each test: every window closed and every scripted answer used.
    void closeFrame()
    {
        m_frame->host.closeAll();
        QTRY_VERIFY(m_frame->host.windows().isEmpty());
        VERIFY_SCRIPT(*m_script);
        m_script.reset();
        WorkFileKill();
        DictionaryKill();
        m_frame.reset();
    }

    // Starts the wizard `window` (the exclusive-access warning answered
    // "Continue"), chooses `source` with the file dialog and presses First;
    // null when it did not start or the entry named `entryName` does not
    // hold the file chosen.
    template<class Wizard>
    Wizard *openWizard(ProcedureWindow *window, const QString &source, const QString &entryName)
    {
        m_script->answerMessage(QStringLiteral("Exclusive File Access Required"), MessageAnswer::Ok);
        if (!m_frame->host.start(window))
            return nullptr;
        auto *wizard = static_cast<Wizard *>(window);
        m_script->answerFile(source);
        click(wizard, QStringLiteral("Choose a file to import from"));
        if (named<QLineEdit>(wizard, entryName)->text() != source)
            return nullptr;
        click(wizard, QStringLiteral("First"));
        return wizard;
    }
    // The texts of column `c` of a list, top to bottom.
    static QStringList column(QTreeWidget *list, int c)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }

    QString file(const QString &name) const { return QDir(m_frame->dir.path()).filePath(name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    std::unique_ptr<MdiFrame> m_frame;
    std::unique_ptr<DialogScript> m_script;
};
