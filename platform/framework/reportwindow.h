#pragma once

#include "procedurewindow.h"
#include "valuelabel.h"

#include <QElapsedTimer>
#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class PageFiles;
class RecordProcess;
class Report;

// The window of a report run, titled "Progress...": a progress bar, a text
// line, the percentage as text and a Cancel button. Once shown it opens the
// report (openReport(), once), then feeds the records of its process to the
// report in time slices from the event loop, so that the frame and the
// Cancel button stay responsive, and keeps the progress by record count.
//
// When the records run out the window ends with ResponseCompleted when at
// least one record was taken, ResponseCancelled otherwise; Cancel (or
// closing the window) ends it with ResponseCancelled. Either way
// endReport() runs once as the window closes: the base closes the last page
// of a completed run and drops the pages of any other. A report that hands
// its pages on takes them there with takePages(); pages not taken are
// deleted with the window.
//
// The process and the report are the caller's (not owned) and must outlive
// the window.
class ReportWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    explicit ReportWindow(const QString &procedureName, QWidget *parent = nullptr);
    ~ReportWindow() override;

    void setProcess(RecordProcess *process) { m_process = process; }
    void setReport(Report *report) { m_report = report; }
    RecordProcess *process() const { return m_process; }
    Report *report() const { return m_report; }
    // How long one slice of records may run before events are let through:
    // a slice takes another record only while the time records have taken
    // lately still fits in what is left of it.
    void setTimeSlice(int ms) { m_sliceMs = ms; }

    // The page files of the run so far, in page order.
    QStringList pageList() const;
    // The page files leave with the caller (see Report::takePages()).
    std::unique_ptr<PageFiles> takePages();

    QProgressBar *progressBar() const { return m_bar; }
    ValueLabel *textLine() const { return m_text; }
    ValueLabel *percentLabel() const { return m_percent; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    int init() override;
    bool queryClose(CloseReason reason) override;
    int shutdown() override;

    // Resets the process and reads the first record; none: onNoRecords()
    // and OutcomeCancel. Then opens the report (a failure is reported and
    // gives OutcomeFatal). OutcomeProceed lets the records flow.
    virtual int openReport();
    virtual void onNoRecords() {}
    // Runs once when the window closes; see the class comment.
    virtual void endReport();

private:
    void step();
    void showProgress();
    void fail(const QString &message);

    RecordProcess *m_process = nullptr;
    Report *m_report = nullptr;
    QProgressBar *m_bar = nullptr;
    ValueLabel *m_text = nullptr;
    ValueLabel *m_percent = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_sliceMs = 25;
    qint64 m_recordNs = 0; // a record's time lately: the longest, fading
    bool m_started = false;
    bool m_pending = false; // the first record is read and waits to be taken
    bool m_ended = false;
    bool m_reportOpened = false;
};
