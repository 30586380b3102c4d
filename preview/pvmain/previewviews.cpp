/*
 * Widgets of the preview's page area. PageCanvas reads one page file into a metafile document,
 * paints it at the rectangles a ZoomPlacement gives, adds an optional mark flag, and passes mouse
 * presses and moves on as signals. ThumbnailImage draws its page through the shared PageImageCache
 * at its size in device pixels, and reports once when the page cannot be read. ThumbnailPane owns
 * six slots, each with a frame, image, label and pick button. applyLayout must come before
 * showGroup, which reads the layout's count, and its event filter turns right presses and left
 * double-clicks on a shown slot into mark and zoom signals.
 */
#include "previewviews.h"

#include "report/report.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

PageCanvas::PageCanvas(QWidget *parent)
    : QWidget(parent)
{
    // Mouse tracking lets hovered fire without a button held.
    setMouseTracking(true);
    // The widget counts as opaque because paintEvent first fills the whole exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Page"));
}

bool PageCanvas::setPage(const QString &pageFile)
{
    m_file = pageFile;
    m_document = Wmf::readFile(pageFile);
    // The document is read once here and kept, so each paint draws from memory instead of the
    // file.
    m_readable = m_document.isValid();
    update();
    return m_readable;
}

void PageCanvas::setPlacement(const ZoomPlacement &placement)
{
    m_placement = placement;
    update();
}

void PageCanvas::setMarkFlag(bool shown, const QColor &colour)
{
    // Repaints only when the flag or its colour changed.
    if (m_flag == shown && m_flagColour == colour)
        return;
    m_flag = shown;
    m_flagColour = colour;
    update();
}

void PageCanvas::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (m_placement.borderShown) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // A 1-pixel pen covers one more pixel to the right and bottom, so the rectangle is shrunk
        // by one to stay within the border box.
        p.drawRect(m_placement.border.adjusted(0, 0, -1, -1));
    }
    // The clip limits drawing the page to the exposed rectangle.
    p.setClipRect(event->rect());
    ++m_paints;
    paintPage(m_document, p, m_placement.image);
    if (m_flag) {
        // The flag sits 2 pixels inside the page image's top left: filled 14 x 14 and outlined 13
        // x 13, so its outline lands on the fill's last pixels.
        const QPointF at = m_placement.image.topLeft() + QPointF(2, 2);
        p.fillRect(QRectF(at, QSizeF(14, 14)), m_flagColour);
        p.setPen(Qt::black);
        p.drawRect(QRectF(at, QSizeF(13, 13)));
    }
}

void PageCanvas::mousePressEvent(QMouseEvent *event) { emit mouseButton(event->button(), event->position().toPoint()); }

void PageCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit mouseButton(event->button(), event->position().toPoint());
}

void PageCanvas::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered(event->position().toPoint());
    // The base handler still sees the move.
    QWidget::mouseMoveEvent(event);
}

ThumbnailImage::ThumbnailImage(PageImageCache &cache, QWidget *parent)
    : QWidget(parent)
    , m_cache(cache)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ThumbnailImage::setPage(const QString &pageFile)
{
    m_file = pageFile;
    // Resetting the flag lets a new, unreadable page be reported again.
    m_readable = true;
    update();
}

void ThumbnailImage::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    bool readable = true;
    // The cache is asked at device-pixel size so the image maps 1:1 on high-density screens: 200 x
    // 260 at a ratio of 1.5 is 300 x 390.
    const QImage image = m_cache.image(m_file, (QSizeF(size()) * ratio).toSize(), &readable);
    // One image pixel to one device pixel, a rectangle of the exposed region
    // at a time: the page-number label lies over the image, and copying the
    // image under a clip of several rectangles goes pixel run by pixel run,
    // about ten times slower than under one rectangle.
    for (const QRect &part : event->region()) {
        p.setClipRect(part);
        p.drawImage(QRectF(rect()), image);
    }

    // The signal fires once per page until setPage resets the flag.
    if (!readable && m_readable) {
        m_readable = false;
        emit unreadable(m_file);
    }
}

ThumbnailPane::ThumbnailPane(PageImageCache &cache, QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    setPalette(pal);
    for (int k = 0; k < 6; ++k) {
        m_frame[k] = new QFrame(this);
        m_frame[k]->setFrameShape(QFrame::Box);
        m_frame[k]->setAccessibleName(QStringLiteral("Thumbnail %1").arg(k + 1));
        // Frame, image and label are filtered here so a click on any of them counts as a click on
        // the slot.
        m_frame[k]->installEventFilter(this);
        m_image[k] = new ThumbnailImage(cache, this);
        m_image[k]->installEventFilter(this);
        m_label[k] = new ValueLabel(QStringLiteral("Page number"), QString(), this);
        m_label[k]->setAutoFillBackground(true);
        m_label[k]->setAlignment(Qt::AlignCenter);
        m_label[k]->setFrameShape(QFrame::Box);
        m_label[k]->installEventFilter(this);
        // The "&" makes each digit a mnemonic for its button.
        m_pick[k] = new QPushButton(QStringLiteral("&%1").arg(k + 1), this);
        m_pick[k]->setAccessibleName(QString::number(k + 1));
        m_pick[k]->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(255,255,255,90); border: 2px solid #2050a0; font-size: 28pt; "
            "font-weight: bold; color: #2050a0; } QPushButton:focus { background: rgba(120,170,255,110); }"));
        connect(m_pick[k], &QPushButton::clicked, this, [this, k] { emit picked(k); });
        // Pick buttons stay hidden and disabled until setPicking turns them on.
        m_pick[k]->hide();
        m_pick[k]->setEnabled(false);
        m_frame[k]->hide();
        m_image[k]->hide();
        m_label[k]->hide();
    }
    m_highlight = new QFrame(this);
    m_highlight->resize(30, 30);
    m_highlight->setAutoFillBackground(true);
    m_highlight->setAccessibleName(QStringLiteral("Found page"));
    m_highlight->hide();
    m_flashTimer = new QTimer(this);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(750);
    // The highlight hides itself 750 ms after the last flash.
    connect(m_flashTimer, &QTimer::timeout, m_highlight, &QWidget::hide);
}

void ThumbnailPane::applyLayout(const ThumbnailLayout &layout)
{
    m_layout = layout;
    // The label is wide enough for a five-digit page number plus 4 pixels.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 4;
    const int labelHeight = fontMetrics().height() + 2;
    for (int k = 0; k < 6; ++k) {
        const bool used = k < layout.count;
        if (!used) {
            m_frame[k]->hide();
            m_frame[k]->setEnabled(false);
            m_image[k]->hide();
            m_label[k]->hide();
            continue;
        }
        m_frame[k]->setGeometry(layout.frame[k]);
        m_pick[k]->setGeometry(layout.frame[k]);
        m_image[k]->setGeometry(layout.image[k]);
        m_label[k]->setGeometry(QRect(layout.label[k], QSize(labelWidth, labelHeight)));
    }
}

void ThumbnailPane::showGroup(const QStringList &files, int firstPage, const QList<bool> &marked,
                              const QColor &markedColour)
{
    // A short final group shows fewer pages than the layout has slots.
    m_shown = int(qMin<qsizetype>(files.size(), m_layout.count));
    for (int k = 0; k < 6; ++k) {
        const bool shown = k < m_shown;
        // Every frame of the layout stays visible, and frames without a page are disabled so the
        // event filter ignores them.
        m_frame[k]->setVisible(k < m_layout.count);
        m_frame[k]->setEnabled(shown);
        m_image[k]->setVisible(shown);
        m_label[k]->setVisible(shown);
        if (!shown)
            continue;
        m_image[k]->setPage(files.at(k));
        m_label[k]->setText(QString::number(firstPage + k));
        m_image[k]->setAccessibleName(QStringLiteral("Page %1").arg(firstPage + k));
        // QList::value gives false past the end, so a short marks list leaves pages unmarked.
        setMarked(k, marked.value(k), markedColour);
        // The label is raised so it lies above the thumbnail image.
        m_label[k]->raise();
    }
    m_highlight->hide();
}

void ThumbnailPane::setMarked(int slot, bool marked, const QColor &markedColour)
{
    QPalette pal = m_label[slot]->palette();
    pal.setColor(QPalette::Window, marked ? markedColour : QColor(Qt::white));
    // Marked labels on a dark colour (lightness below 110) get white text.
    pal.setColor(QPalette::WindowText,
                 marked && markedColour.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black));
    m_label[slot]->setPalette(pal);
    m_label[slot]->setAccessibleDescription(marked ? QStringLiteral("Marked") : QString());
}

void ThumbnailPane::setPicking(bool on)
{
    for (int k = 0; k < 6; ++k) {
        // Frames are disabled while picking, so right-clicks and double-clicks on them are passed
        // through instead of marking or zooming.
        m_frame[k]->setEnabled(!on && k < m_shown);
        m_image[k]->setEnabled(!on);
        const bool offered = on && k < m_layout.count;
        m_pick[k]->setVisible(offered);
        // A button appears for every slot of the layout, but only the slots with a page can be
        // pressed.
        m_pick[k]->setEnabled(offered && k < m_shown);
        if (offered)
            m_pick[k]->raise();
    }
    // Focus goes to the first button so the keyboard can pick at once.
    if (on && m_shown > 0)
        m_pick[0]->setFocus();
}

void ThumbnailPane::flash(int slot, const QColor &fill, const QColor &border)
{
    if (slot < 0 || slot >= 6)
        return;
    QPalette pal = m_highlight->palette();
    pal.setColor(QPalette::Window, fill);
    pal.setColor(QPalette::WindowText, border);
    m_highlight->setPalette(pal);
    m_highlight->setFrameShape(QFrame::Box);
    m_highlight->setLineWidth(2);
    // The 30 x 30 highlight sits on the top-left corner of the slot's frame.
    m_highlight->move(m_layout.frame[slot].topLeft());
    m_highlight->show();
    m_highlight->raise();
    // Restarting the single-shot timer delays the hide when flashes come in quick succession.
    m_flashTimer->start();
}

int ThumbnailPane::slotOf(QObject *watched) const
{
    for (int k = 0; k < 6; ++k)
        if (watched == m_frame[k] || watched == m_image[k] || watched == m_label[k])
            return k;
    return -1;
}

bool ThumbnailPane::eventFilter(QObject *watched, QEvent *event)
{
    const int slot = slotOf(watched);
    // Events on empty or disabled slots, or on widgets outside the slots, go on unhandled.
    if (slot < 0 || slot >= m_shown || !m_frame[slot]->isEnabled())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            emit markToggled(slot);
            // The event is consumed, so the widget under the cursor never sees it.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            emit zoomRequested(slot);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
