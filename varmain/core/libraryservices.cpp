#include "libraryservices.h"

#include "dialogservice.h"
#include "programstart.h"
#include "querykit.h"
#include "reportkit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {

class QueryServices : public QueryUi
{
public:
    void message(const QString &title, const QString &text, MessageIcon icon) override
    {
        showMessage(title, text, icon, QApplication::activeWindow());
    }
    MessageAnswer question(const QString &title, const QString &text, MessageIcon icon, int buttons,
                           MessageAnswer defaultButton) override
    {
        return askQuestion(title, text, buttons, defaultButton, QApplication::activeWindow(), icon);
    }
    void halt(const QString &) override { requestProgramEnd(); }
    void beginProgress(const QString &text) override
    {
        // A small window with the text, and the wait cursor, while the store
        // is rewritten (a matter of moments: the work runs on this thread).
        if (m_depth++ == 0) {
            auto *note = new QLabel(messageDisplayText(text), nullptr,
                                    Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
            note->setObjectName(QStringLiteral("queryProgress"));
            note->setAttribute(Qt::WA_DeleteOnClose);
            note->setMargin(16);
            note->setFrameStyle(QFrame::Panel | QFrame::Raised);
            note->show();
            note->repaint();
            m_note = note;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (m_note) {
            m_note->setText(messageDisplayText(text));
        }
    }
    void endProgress() override
    {
        if (m_depth == 0 || --m_depth > 0)
            return;
        if (m_note)
            m_note->close();
        QApplication::restoreOverrideCursor();
    }
    // The query library's own description form.
    bool editQueryDescription(bool isNew, QString &description) override
    {
        return KVQW_DescriptionForm(isNew, description);
    }

private:
    int m_depth = 0;
    QPointer<QLabel> m_note;
};

class ReportServices : public ReportKitMessages
{
public:
    MessageAnswer ask(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                      MessageIcon icon) override
    {
        return askQuestion(title, text, buttons, defaultButton, QApplication::activeWindow(), icon);
    }
    void endProgram(const QString &) override { requestProgramEnd(); }
};

QueryServices g_query;
ReportServices g_report;

} // namespace

void installLibraryServices()
{
    KVQW_SetQueryUi(&g_query);
    setReportKitMessages(&g_report);
}

void removeLibraryServices()
{
    KVQW_SetQueryUi(nullptr);
    setReportKitMessages(nullptr);
}
