#pragma once

// The small windows around an import: the warning before a wizard opens, the
// progress window of the run, the override-text dialog, "Duplicates Found"
// and the two text viewers.

#include "framework/jobrunner.h"
#include "framework/procedurewindow.h"
#include "importrun.h"

#include <memory>

class ProgressPanel;
class QLabel;
class ValueLabel;
class QLineEdit;
class QCheckBox;
class QListWidget;
class QPushButton;

// Asks "Exclusive File Access Required" (Continue / Cancel) through the
// dialog service. True when the user continues.
bool askImportWarning(QWidget *asker);

// "View an ASCII File": a text file's lines, read-only and shared (others may
// read and write the file meanwhile), with search and print. A file that
// cannot be read is reported ("File Load Error") and the window does not open.
class TextViewerWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    // `procedure` "ViewImpFile" (fixed-width font, Search before Print) or
    // "ViewDupesFile".
    TextViewerWindow(const QString &procedure, const QString &path);

    QListWidget *lines() const { return m_lines; }
    // Searches for the text in the find entry from the line after the
    // highlighted one (the first line when none), downwards or, with "Search
    // up", upwards; highlights the line found, beeps when there is none.
    void search();
    void print();

protected:
    int init() override;

private:
    QString m_path;
    QListWidget *m_lines = nullptr;
    QLineEdit *m_find = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_up = nullptr;
};

// "Duplicates Found": the count, and the duplicates file's viewer when the
// duplicates were listed in it.
class DupesFoundWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    DupesFoundWindow(qint64 count, bool listed, const QString &duplicatesPath);

protected:
    int shutdown() override { return OutcomeCancel; } // keeps no window position

private:
    QString m_path;
};

// "Enter the Override Text": edits one destination field's override text.
// OK (and the close box) hand the entry's text to `accepted`; Cancel changes
// nothing.
class OverrideTextWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    OverrideTextWindow(const QString &fieldName, const QString &text, std::function<void(const QString &)> accepted);

protected:
    bool queryClose(CloseReason reason) override;
    int shutdown() override { return OutcomeCancel; } // keeps no window position

private:
    void accept();
    QLineEdit *m_entry = nullptr;
    std::function<void(const QString &)> m_accepted;
    bool m_done = false;
};

// "Importing Records": runs an import on a worker thread and shows the
// records processed after each committed batch. "&Cancel" (or the close box)
// asks the run to stop after its current batch; the window ends when the run
// has ended, leaving its outcome in `outcome`.
class ImportProgressWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    ImportProgressWindow(ImportJob job, std::shared_ptr<ImportOutcome> outcome);
    ~ImportProgressWindow() override;

    bool isRunning() const { return m_runner.isRunning(); }

protected:
    int init() override;
    bool queryClose(CloseReason reason) override;
    int shutdown() override { return OutcomeCancel; } // keeps no window position

private:
    void cancel();
    void ended();

    ImportJob m_job;
    std::shared_ptr<ImportOutcome> m_outcome;
    JobRunner m_runner;
    ProgressPanel *m_panel = nullptr;
    ValueLabel *m_count = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_ended = false;
};
