// The preview window's buttons, keys, page picking and the caller's pop-up
// menu.

#include "previewwindow.h"
#include "pageactions.h"
#include "printactions.h"
#include "pvbase/previewicons.h"
#include "previewviews.h"

#include "pvarch/pvarch.h"
#include "pvdest/pvdest.h"
#include "pvprint/pvprint.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

// An option byte of the search text (31 to 34, 1-based) is set.
bool searchOption(const QString &text, int byte)
{
    if (text.size() < byte)
        return false;
    const QChar c = text.at(byte - 1);
    return c != QChar(0) && c != QLatin1Char('0') && c != QLatin1Char(' ');
}

} // namespace

// --- Moving

void PreviewWindow::next(Key key)
{
    const qint32 count = qint32(m_pages.size());
    if (m_view == View::Thumbnails) {
        if (count >= m_current + m_viewSize) {
            m_current += m_viewSize;
            showGroup();
        }
        return;
    }
    QScrollBar *v = m_scroll->verticalScrollBar();
    const bool hasBar = m_canvas->placement().verticalScroll && v->maximum() > 0;
    const bool scroll = key == Key::ArrowKey
                     || (key == Key::PageKey && m_s.internal.PVISCROLLPAGE && hasBar && v->value() < v->maximum());
    if (scroll) {
        // A fifth of the window's height of the page at a time.
        const double imageHeight = qMax(1.0, m_canvas->placement().image.height());
        const int step = qMax(1, int(v->maximum() * (m_H * 0.2) / imageHeight));
        v->setValue(v->value() + step < v->maximum() ? v->value() + step : v->maximum());
        return;
    }
    if (m_view == View::Zoomed || m_current >= count)
        return;
    ++m_current;
    v->setValue(0);
    showFullPage(true);
}

void PreviewWindow::previous(Key key)
{
    if (m_view == View::Thumbnails) {
        if (m_current == 1)
            return;
        m_current = qMax(1, m_current - m_viewSize);
        showGroup();
        return;
    }
    QScrollBar *v = m_scroll->verticalScrollBar();
    const bool hasBar = m_canvas->placement().verticalScroll && v->maximum() > 0;
    const bool scroll = key == Key::ArrowKey
                     || (key == Key::PageKey && m_s.internal.PVISCROLLPAGE && hasBar && v->value() > 0);
    if (scroll) {
        const double imageHeight = qMax(1.0, m_canvas->placement().image.height());
        const int step = qMax(1, int(v->maximum() * (m_H * 0.2) / imageHeight));
        v->setValue(v->value() - step <= 0 ? 0 : v->value() - step);
        return;
    }
    if (m_view == View::Zoomed || m_current <= 1)
        return;
    --m_current;
    showFullPage(true);
    // Page Up with scrolling enters the previous page at its bottom.
    v->setValue(m_s.internal.PVISCROLLPAGE && key == Key::PageKey ? v->maximum() : 0);
}

void PreviewWindow::onFirst()
{
    if (m_current == 1 || m_view == View::Zoomed)
        return;
    m_current = 1;
    if (m_view == View::Thumbnails) {
        showGroup();
    } else {
        m_scroll->verticalScrollBar()->setValue(0);
        showFullPage(true);
    }
}

void PreviewWindow::onLast()
{
    const qint32 count = qint32(m_pages.size());
    if (m_view == View::FullPage) {
        m_current = count;
        m_scroll->verticalScrollBar()->setValue(0);
        showFullPage(true);
    } else if (m_view == View::Thumbnails && lastShown() < count) {
        m_current = qMax(1, count - m_viewSize + 1);
        showGroup();
    }
}

void PreviewWindow::scrollHorizontally(int direction)
{
    QScrollBar *h = m_scroll->horizontalScrollBar();
    const int step = qMax(1, int(h->maximum() * 25.0 / qMax(25.0, m_zoom)));
    h->setValue(h->value() + direction * step);
}

void PreviewWindow::zoomStep(int direction)
{
    if (m_view == View::Thumbnails)
        return;
    setZoom(m_zoom + direction * m_defaults.zoomStepSize);
}

void PreviewWindow::onFitWidth()
{
    setZoom(m_available.width() / m_natural.width() * 100);
}

void PreviewWindow::onFitHeight()
{
    setZoom(m_available.height() / m_natural.height() * 100);
}

// --- Buttons

void PreviewWindow::onJump()
{
    const qint32 count = qint32(m_pages.size());
    const qint32 page = QVR_JUMPPAGE(count);
    if (page < 1 || page > count || page == m_current)
        return;
    m_current = page;
    m_actions[SearchPrevious]->setEnabled(false);
    m_actions[SearchNext]->setEnabled(false);
    if (m_view == View::FullPage)
        m_scroll->horizontalScrollBar()->setValue(0);
    redraw();
}

void PreviewWindow::onSearch()
{
    InternalGroup &i = m_s.internal;
    m_hit = 0;
    i.PVISEARCHTEXT = QVR_SEARCHTEXT(m_s, i.PVISEARCHTEXT);
    m_actions[SearchPrevious]->setEnabled(false);
    m_actions[SearchNext]->setEnabled(false);
    if (i.PVISEARCHTEXT.left(30).trimmed().isEmpty())
        return;
    const qint32 found = QVR_TEXTSEARCH(m_s, m_pages, QStringLiteral("N"), i.PVISEARCHTEXT, 0);
    if (m_pages.isEmpty()) {
        requestClose();
        return;
    }
    if (found == 0) {
        i.PVISEARCHTEXT.clear();
        redraw(); // a search may have deleted pages or marked some
        return;
    }
    m_hit = found;
    if (searchOption(i.PVISEARCHTEXT, 33)) {
        m_current = qMin<qint32>(found, qint32(m_pages.size()));
        if (m_view == View::FullPage)
            m_scroll->horizontalScrollBar()->setValue(0);
        redraw();
        optionEnabling();
        return;
    }
    m_actions[SearchNext]->setEnabled(found < m_pages.size());
    showHit();
}

void PreviewWindow::onSearchNext()
{
    const qint32 found = QVR_TEXTSEARCH(m_s, m_pages, QStringLiteral("N"), m_s.internal.PVISEARCHTEXT, m_hit);
    if (found == m_hit || found == 0) {
        m_actions[SearchNext]->setEnabled(false);
        return;
    }
    m_hit = found;
    m_actions[SearchPrevious]->setEnabled(true);
    m_actions[SearchNext]->setEnabled(found < m_pages.size());
    showHit();
}

void PreviewWindow::onSearchPrevious()
{
    const qint32 found = QVR_TEXTSEARCH(m_s, m_pages, QStringLiteral("P"), m_s.internal.PVISEARCHTEXT, m_hit);
    if (found == m_hit || found == 0) {
        m_actions[SearchPrevious]->setEnabled(false);
        return;
    }
    m_hit = found;
    m_actions[SearchNext]->setEnabled(true);
    m_actions[SearchPrevious]->setEnabled(found > 1);
    showHit();
}

void PreviewWindow::showHit()
{
    if (m_view == View::Thumbnails) {
        if (m_hit < m_current || m_hit > lastShown()) {
            m_current = m_hit;
            showGroup();
        }
        m_pane->flash(m_hit - m_current, m_defaults.marked(), m_defaults.unmarked());
        return;
    }
    m_current = m_hit;
    showFullPage(true);
}

void PreviewWindow::onMarkRange()
{
    const qint32 first = markByRange(m_s, m_pages, QStringLiteral("RANGE"), this);
    if (m_pages.isEmpty()) {
        requestClose();
        return;
    }
    if (first != 0)
        m_current = first;
    redraw();
}

void PreviewWindow::onUnmarkAll()
{
    m_s.marked.clear();
    redraw();
}

void PreviewWindow::onMarkAll()
{
    markByRange(m_s, m_pages, QStringLiteral("ALL"), this);
    redraw();
}

void PreviewWindow::onMarkPage()
{
    if (m_view != View::FullPage)
        return;
    toggleMark(m_s, m_pages, m_current);
    setPageFlag();
    m_actions[UnmarkAll]->setEnabled(!m_s.marked.isEmpty() && !m_s.internal.PVIPAGESLOCKED);
}

void PreviewWindow::toggleMarkInSlot(int slot)
{
    const qint32 page = m_current + slot;
    toggleMark(m_s, m_pages, page);
    m_pane->setMarked(slot, isMarked(m_s, page), m_defaults.marked());
    m_actions[UnmarkAll]->setEnabled(!m_s.marked.isEmpty() && !m_s.internal.PVIPAGESLOCKED);
}

void PreviewWindow::onDeletePage()
{
    if (m_view != View::FullPage || m_defaults.standardDelete || m_s.internal.PVIPAGESLOCKED)
        return;
    if (!deleteShownPage(m_s, m_pages, m_current))
        return;
    if (m_pages.isEmpty()) {
        requestClose();
        return;
    }
    showFullPage(true);
}

void PreviewWindow::onDefaults()
{
    QVR_USERDEFAULTS(m_s, m_section, m_orientation);
    m_defaults = loadUserDefaults(m_s, m_section);
    optionEnabling();
    redraw();
}

void PreviewWindow::onHelp()
{
    showPreviewHelp(QStringLiteral("~Report_Preview"));
}

void PreviewWindow::onExtra()
{
    if (m_view != View::Thumbnails) {
        const qint32 page = pageShownAlone();
        QVR_DEVELOPER(m_s, m_pages, page, page, 1, 0, 0);
    } else if (m_s.internal.PVIDEVBUTTONALT) {
        startPicking(Purpose::Developer);
    } else {
        QVR_DEVELOPER(m_s, m_pages, m_current, lastShown(), quint8(m_viewSize), 0, 0);
    }
}

void PreviewWindow::onPrintOne()
{
    if (m_view == View::Thumbnails)
        startPicking(Purpose::PrintOne);
    else
        printOne(pageShownAlone());
}

void PreviewWindow::printOne(qint32 page)
{
    if (page < 1 || page > m_pages.size())
        return;
    m_s.onePageOfPage = qint16(page);
    printOneAction(m_s, m_pages, m_pages.files.at(page - 1), page);
}

void PreviewWindow::onPrint()
{
    InternalGroup &i = m_s.internal;
    if (i.PVICALLERPRINTS) {
        const bool toFile = !m_s.prnSetup.PSGOUTPUTFILE.trimmed().isEmpty() && m_s.prnSetup.PSGPRINTTOFILE;
        QVR_FIXREPORT(m_s, m_pages.files, toFile ? 1 : 0);
        m_printed = true;
        m_result = 1;
        requestClose();
        return;
    }
    const qint32 printed = printAllAction(m_s, m_pages, m_archived ? 1 : 0);
    if (printed <= 0)
        return; // cancelled, or the printer could not be used: as it was
    m_printed = true;
    if (i.PVIPRINTREMAIN) {
        i.PVIPRINTREMAIN = 0;
        m_printed = false;
        redraw();
        return;
    }
    m_result = 1;
    requestClose();
}

void PreviewWindow::onExit()
{
    if (m_picking) {
        endPicking(-1);
        return;
    }
    if (m_view == View::Zoomed) {
        leaveZoom();
        return;
    }
    if (!m_printed && !m_archived) {
        if (purgePages(m_s, m_pages, true, true, this) == 0)
            return;
    }
    m_s.marked.clear();
    m_leaveConfirmed = true;
    requestClose();
}

void PreviewWindow::onKeyT()
{
    const bool v2 = m_defaults.pageView2, v4 = m_defaults.pageView4, v6 = m_defaults.pageView6;
    int to = 1;
    const int from = m_view == View::FullPage ? 1 : m_viewSize;
    if (from == 1)
        to = v2 ? 2 : v4 ? 4 : v6 ? 6 : 1;
    else if (from == 2)
        to = v4 ? 4 : v6 ? 6 : 1;
    else if (from == 4)
        to = v6 ? 6 : 1;
    if (to == 1) {
        if (m_view != View::FullPage) {
            if (m_view == View::Zoomed)
                leaveZoom();
            pressView(m_viewSize); // pressing the active view button returns to the full page
        }
        return;
    }
    pressView(to);
}

void PreviewWindow::onKey1()
{
    if (m_view == View::FullPage || m_viewSize < 2)
        return;
    if (m_view == View::Zoomed)
        leaveZoom();
    pressView(m_viewSize);
}

// --- Page picking

void PreviewWindow::startPicking(Purpose purpose)
{
    m_picking = true;
    m_purpose = purpose;
    m_prompt->setText(m_pickPrompt);
    m_promptAction->setVisible(true);
    rebuildToolBar();
    m_pane->setPicking(true);
}

void PreviewWindow::endPicking(int picked)
{
    if (!m_picking)
        return;
    m_picking = false;
    m_promptAction->setVisible(false);
    rebuildToolBar();
    m_pane->setPicking(false);
    optionEnabling();
    const Purpose purpose = m_purpose;
    m_purpose = Purpose::None;
    if (picked < 0 || picked >= m_pane->shown())
        return;
    const qint32 page = m_current + picked;
    switch (purpose) {
    case Purpose::Developer:
        QVR_DEVELOPER(m_s, m_pages, m_current, lastShown(), quint8(m_viewSize), quint8(picked + 1), 0);
        break;
    case Purpose::PrintOne:
        printOne(page);
        break;
    case Purpose::Zoom:
        zoomThumbnail(page);
        break;
    case Purpose::Mark:
        toggleMarkInSlot(picked);
        break;
    case Purpose::PopupItem:
        QVR_DEVELOPER(m_s, m_pages, m_current, lastShown(), quint8(m_viewSize), quint8(picked + 1),
                      qint16(m_popupDigit));
        break;
    case Purpose::None:
        break;
    }
}

// --- The caller's pop-up menu

void PreviewWindow::popupMenu(QPoint globalPos)
{
    const QString menuText = m_view == View::FullPage ? m_s.global.PVGPUPFPSTRING
                           : m_view == View::Thumbnails ? m_s.global.PVGPUPTNSTRING
                                                        : m_s.global.PVGPUPTZSTRING;
    const QString codes = m_view == View::FullPage ? m_s.global.PVGPUPFPEQUATES
                        : m_view == View::Thumbnails ? m_s.global.PVGPUPTNEQUATES
                                                     : m_s.global.PVGPUPTZEQUATES;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Pop-up menu"));
    int item = 0;
    for (QString entry : menuText.trimmed().split(QLatin1Char('|'))) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        if (entry == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        bool enabled = true;
        if (entry.startsWith(QLatin1Char('~'))) {
            enabled = false;
            entry.remove(0, 1);
        }
        ++item;
        QAction *a = menu.addAction(entry);
        a->setEnabled(enabled);
        a->setData(item);
    }
    if (item == 0)
        return;
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    const int n = chosen->data().toInt();
    if (n >= 1 && n <= codes.size())
        popupCode(codes.at(n - 1), n);
}

void PreviewWindow::popupCode(QChar code, int item)
{
    const QChar c = code.toLower();
    if (c == QLatin1Char('a')) {
        if (m_view == View::Thumbnails)
            startPicking(Purpose::Zoom);
        else
            zoomStep(+1);
    } else if (c == QLatin1Char('b')) {
        zoomStep(-1);
    } else if (c == QLatin1Char('c')) {
        if (m_view == View::Thumbnails)
            startPicking(Purpose::Mark);
    } else if (c == QLatin1Char('d')) {
        const PreviewParameterGroup &g = m_s.global;
        if (!g.PVGEXPORTFILENAME.trimmed().isEmpty())
            QVR_EXPORTASCII2(m_s, m_pages, g.PVGEXPORTFILENAME.trimmed(), previewFolder(g.PVGEXPORTPATH),
                             g.PVGCOLCORRECTION, g.PVGROWCORRECTION, g.PVGEXPORTPAGESEP,
                             m_s.internal.PVIEXPORTPROGRESS);
    } else if (c == QLatin1Char('e')) {
        onExit();
    } else if (c >= QLatin1Char('1') && c <= QLatin1Char('6')) {
        const int digit = c.digitValue();
        if (m_view != View::Thumbnails) {
            const qint32 page = pageShownAlone();
            QVR_DEVELOPER(m_s, m_pages, page, page, 1, 0, qint16(digit));
        } else if (m_s.global.PVGPUPTNSELECTS.mid(item - 1, 1) == QLatin1String("0")) {
            QVR_DEVELOPER(m_s, m_pages, m_current, lastShown(), quint8(m_viewSize), 0, qint16(digit));
        } else {
            m_popupDigit = digit;
            startPicking(Purpose::PopupItem);
        }
    }
}
