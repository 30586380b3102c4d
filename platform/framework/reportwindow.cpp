#include "reportwindow.h"

#include "recordprocess.h"
#include "report/report.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

ReportWindow::ReportWindow(const QString &procedureName, QWidget *parent) : ProcedureWindow(procedureName, parent)
{
    setWindowTitle(QStringLiteral("Progress..."));
    m_bar = new QProgressBar;
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false); // the percentage is the line below
    m_bar->setMinimumWidth(220);  // room for the title too
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_text = new ValueLabel(QStringLiteral("Report"));
    m_percent = new ValueLabel(QStringLiteral("Complete"), QStringLiteral("0% Complete"));
    m_percent->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_bar, 0, 0);
    layout->addWidget(m_text, 1, 0);
    layout->addWidget(m_percent, 2, 0);
    layout->addWidget(m_cancel, 3, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
}

ReportWindow::~ReportWindow() = default;

QStringList ReportWindow::pageList() const
{
    return m_report ? m_report->pages() : QStringList();
}

std::unique_ptr<PageFiles> ReportWindow::takePages()
{
    return m_report ? m_report->takePages() : nullptr;
}

int ReportWindow::init()
{
    if (!m_process || !m_report)
        return OutcomeFatal;
    // The records flow once the window is up.
    QTimer::singleShot(0, this, &ReportWindow::step);
    return OutcomeProceed;
}

int ReportWindow::openReport()
{
    if (!m_process->reset()) {
        fail(QStringLiteral("The records of this report cannot be read.|") + m_process->error().message());
        return OutcomeFatal;
    }
    const bool first = m_process->nextWithProgress();
    if (const std::optional<ExpressionError> e = m_process->takeFilterError())
        tell(QStringLiteral("Filter Error"),
             QStringLiteral("The filter of this report cannot be evaluated, so the report prints no records.|")
                 + e->message());
    if (!first) {
        onNoRecords();
        return OutcomeCancel;
    }
    QString error;
    if (!m_report->open(&error)) {
        fail(error);
        return OutcomeFatal;
    }
    m_reportOpened = true;
    m_pending = true;
    return OutcomeProceed;
}

void ReportWindow::step()
{
    if (m_ended || isClosed())
        return;
    if (!m_started) {
        m_started = true;
        if (openReport() != OutcomeProceed) {
            finish(ResponseCancelled);
            return;
        }
    }
    QElapsedTimer slice;
    slice.start();
    const qint64 sliceNs = qint64(m_sliceMs) * 1000000;
    do {
        const qint64 recordStart = slice.nsecsElapsed();
        if (m_ended)
            return; // closed while a record was taken
        if (m_pending) {
            m_pending = false;
        } else if (!m_process->nextWithProgress()) {
            showProgress();
            if (!m_process->error().ok()) {
                fail(QStringLiteral("Reading the records of this report failed.|") + m_process->error().message());
                return;
            }
            finish(m_process->taken() > 0 ? ResponseCompleted : ResponseCancelled);
            return;
        }
        if (m_process->takeRecord())
            m_process->countTaken();
        if (m_ended)
            return;
        if (!m_report->lastError().isEmpty()) {
            fail(m_report->lastError());
            return;
        }
        m_recordNs = std::max(slice.nsecsElapsed() - recordStart, m_recordNs - m_recordNs / 4);
    } while (slice.nsecsElapsed() + m_recordNs < sliceNs);
    showProgress();
    // A zero timer lets every waiting event (Cancel, repaints, other
    // windows) run before the next slice.
    QTimer::singleShot(0, this, &ReportWindow::step);
}

void ReportWindow::showProgress()
{
    m_bar->setValue(m_process->percent());
    m_percent->setText(m_process->percentText());
}

void ReportWindow::fail(const QString &message)
{
    tell(QStringLiteral("Report Error"), message, MessageIcon::Exclamation);
    finish(ResponseCancelled);
}

bool ReportWindow::queryClose(CloseReason reason)
{
    if (!m_ended) {
        m_ended = true;
        if (reason != CloseReason::Finish)
            setResponse(ResponseCancelled);
        endReport();
    }
    return true;
}

void ReportWindow::endReport()
{
    if (!m_report)
        return;
    if (response() == ResponseCompleted && m_reportOpened) {
        if (!m_report->close())
            tell(QStringLiteral("Report Error"), m_report->lastError(), MessageIcon::Exclamation);
        if (m_report->pages().isEmpty())
            setResponse(ResponseCancelled);
    } else {
        m_report->discardPages();
    }
    m_reportOpened = false;
}

int ReportWindow::shutdown()
{
    // Pages nobody took are not left behind.
    if (m_report)
        m_report->discardPages();
    return OutcomeProceed;
}
