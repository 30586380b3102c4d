#pragma once

// The two page areas of the preview window: the page canvas (one page image
// at a zoom, in a scroll area) and the thumbnail pane (six slots, each a
// frame, a page-number label, a thumbnail image and a hidden picking button).

#include "framework/valuelabel.h"
#include "previewlayout.h"
#include "runtime/wmf.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// One page image at the zoom placed by placePage(), drawn through paintPage
// straight onto the widget (only what is exposed), with its border box and
// the mark flag in its top left corner.
class PageCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit PageCanvas(QWidget *parent = nullptr);

    // Loads the page shown; false (drawn blank) when it cannot be read.
    [[nodiscard]] bool setPage(const QString &pageFile);
    QString page() const { return m_file; }
    bool pageReadable() const { return m_readable; }
    void setPlacement(const ZoomPlacement &placement);
    const ZoomPlacement &placement() const { return m_placement; }
    void setMarkFlag(bool shown, const QColor &colour);
    bool markFlagShown() const { return m_flag; }
    // How many times a page was drawn (for checks that the view repaints).
    int paints() const { return m_paints; }

signals:
    // A press or double click; `pos` in this widget.
    void mouseButton(Qt::MouseButton button, QPoint pos);
    void hovered(QPoint pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString m_file;
    Wmf::Document m_document;
    bool m_readable = true;
    ZoomPlacement m_placement;
    bool m_flag = false;
    QColor m_flagColour = Qt::red;
    int m_paints = 0;
};

// A thumbnail image: its page drawn at its own size (in device pixels) and
// held in the window's page cache.
class ThumbnailImage : public QWidget
{
    Q_OBJECT
public:
    ThumbnailImage(PageImageCache &cache, QWidget *parent);
    void setPage(const QString &pageFile);
    QString page() const { return m_file; }
    // False once drawing found the page unreadable.
    bool readable() const { return m_readable; }

signals:
    void unreadable(const QString &pageFile);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageImageCache &m_cache;
    QString m_file;
    bool m_readable = true;
};

class ThumbnailPane : public QWidget
{
    Q_OBJECT
public:
    ThumbnailPane(PageImageCache &cache, QWidget *parent = nullptr);

    void applyLayout(const ThumbnailLayout &layout);
    const ThumbnailLayout &currentLayout() const { return m_layout; }
    // Shows pages `files` (at most the view size) numbered from `firstPage`;
    // `marked` tells which are marked.
    void showGroup(const QStringList &files, int firstPage, const QList<bool> &marked, const QColor &markedColour);
    void setMarked(int slot, bool marked, const QColor &markedColour);
    // Picking: the frames are disabled and the picking buttons of the shown
    // pages offered.
    void setPicking(bool on);
    // Flashes the highlight box on a slot's frame for three quarters of a second.
    void flash(int slot, const QColor &fill, const QColor &border);
    int shown() const { return m_shown; }

    QFrame *frame(int slot) const { return m_frame[slot]; }
    QLabel *label(int slot) const { return m_label[slot]; }
    ThumbnailImage *image(int slot) const { return m_image[slot]; }
    QPushButton *pickButton(int slot) const { return m_pick[slot]; }
    QFrame *highlight() const { return m_highlight; }

signals:
    void markToggled(int slot);
    void zoomRequested(int slot);
    void picked(int slot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int slotOf(QObject *watched) const;

    ThumbnailLayout m_layout;
    int m_shown = 0;
    QFrame *m_frame[6] = {};
    ValueLabel *m_label[6] = {};
    ThumbnailImage *m_image[6] = {};
    QPushButton *m_pick[6] = {};
    QFrame *m_highlight = nullptr;
    QTimer *m_flashTimer = nullptr;
};
