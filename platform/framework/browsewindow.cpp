#include "browsewindow.h"

#include "browselist.h"
#include "browseview.h"
#include "runtime/filerelations.h"

#include <QAbstractButton>

BrowseWindow::BrowseWindow(const QString &procedureName, FileAccess *file, FileRelations *relations, int request,
                           QWidget *parent)
    : ProcedureWindow(procedureName, parent)
    , m_file(file)
    , m_relations(relations)
{
    setRequest(request);
    m_list = new BrowseList(this, file);
}

BrowseWindow::~BrowseWindow() = default;

void BrowseWindow::setCloseButton(QAbstractButton *button)
{
    m_closeButton = button;
    connect(button, &QAbstractButton::clicked, this, [this] { finish(ResponseCancelled); });
}

int BrowseWindow::init()
{
    setResponse(ResponseCancelled);
    const int opened = m_relations ? m_relations->open() : m_file->open();
    if (opened != 0)
        return OutcomeFatal; // the file object has said why
    m_fileOpen = true;
    // The request is fixed from here on: a pick list or a plain browse.
    m_list->setSelectMode(isSelectMode());
    if (m_closeButton && isSelectMode())
        m_closeButton->setText(QStringLiteral("Cancel"));
    m_list->start();
    m_list->view()->setFocus();
    return OutcomeProceed;
}

int BrowseWindow::shutdown()
{
    if (m_fileOpen) {
        m_fileOpen = false;
        if (m_relations)
            m_relations->close();
        else
            m_file->close();
    }
    return OutcomeProceed;
}
