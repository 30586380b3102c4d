#pragma once

#include "framework/valuelabel.h"
#include "previewlayout.h"
#include "previewstate.h"
#include "pvbase/pvbase.h"
#include "userdefaults.h"

#include <QDialog>

class PageCanvas;
class QAction;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class Report;
class ThumbnailPane;

// The preview window (VIEWINGWINDOW): the report's pages as one full page at
// a zoom or as groups of 2, 4 or 6 thumbnails, with marking, deletion,
// search, page jump, printing and the viewing defaults. Application-modal;
// QVR_REPORTPREVIEW runs it with exec() and returns previewResult(). What it
// shows is a PreviewState; the window draws it and hands it the commands.
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    enum Button {
        First,
        Previous,
        Next,
        Last,
        Jump,
        SearchPrevious,
        Search,
        SearchNext,
        MarkRange,
        UnmarkAll,
        MarkAll,
        MarkPage,
        DeletePage,
        Defaults,
        Help,
        FitWidth,
        FitHeight,
        Pages2,
        Pages4,
        Pages6,
        Extra,
        PrintOne,
        Print,
        Exit,
        ButtonCount
    };
    using View = PreviewState::View;
    using Purpose = PreviewState::Purpose;

    // `archived`: the pages came from the report archive (they are neither
    // purged on leaving nor asked about).
    PreviewWindow(PreviewSession &s, PreviewPageQueue &pages, const Report *report, const PreviewViewDefaults &defaults,
                  quint8 fixedWindow, bool flatToolbar, bool archived, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // 1 when the pages were printed (or handed to the caller), 2 otherwise.
    qint32 previewResult() const { return m_state.result(); }

    // --- What the window shows (for tests and screen readers alike)
    QAction *action(Button b) const { return m_actions[b]; }
    QToolButton *button(Button b) const;
    QLabel *statusZone(int zone) const { return m_zone[zone - 1]; } // 1 to 4
    QLabel *pageMessage() const { return m_pageMessage; }
    QLabel *prompt() const { return m_prompt; }
    QToolBar *toolBar() const { return m_toolBar; }
    PageCanvas *canvas() const { return m_canvas; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ThumbnailPane *thumbnails() const { return m_pane; }
    PageImageCache &pageCache() { return m_cache; }
    bool opened() const { return m_opened; }
    const PreviewState &state() const { return m_state; }
    View view() const { return m_state.view(); }
    int viewSize() const { return m_state.viewSize(); }
    qint32 currentPage() const { return m_state.currentPage(); }
    qint32 zoomedPage() const { return m_state.zoomedPage(); }
    double zoom() const { return m_state.zoom(); }
    bool picking() const { return m_state.picking(); }
    QSizeF naturalSize() const { return m_state.naturalSize(); }
    const PreviewViewDefaults &defaults() const { return m_state.defaults(); }
    int popupStripHeight() const { return m_stripHeight; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    enum class Key { Button, PageKey, ArrowKey };

    // The window's parts.
    void buildToolBar();
    void buildPageArea();
    void buildThumbnails();
    QStatusBar *buildStatusBar();
    void buildAlertKeys();
    void setFrame();
    QString tip(const char *key, const char *english) const;
    void connectButton(Button b, void (PreviewWindow::*handler)());
    void afterEvent();
    // Writes a status zone (1 to 4) when its text changed.
    void showZone(int zone, const QString &text);
    static bool isZoomKey(const QKeyEvent *event);
    void open();

    // Views
    void takeAreaSizes();
    void showFullPage(bool pageChangeInside);
    void showGroup();
    void layOutThumbnails();
    void applyZoom();
    void setZoom(double zoom);
    void pressView(int size);
    void resetViewButton();
    void zoomThumbnail(qint32 page);
    void leaveZoom();
    void rebuildToolBar();
    void optionEnabling();
    void setFullPageTips(bool fullPage);
    void setPageFlag();
    void layOutStrip();
    void showUnreadable(const QString &pageFile);
    // The page (or group) in view changed: it is drawn again.
    void showPages();

    // Moving
    void next(Key key);
    void previous(Key key);
    void onFirst();
    void onPrevious() { previous(Key::Button); }
    void onNext() { next(Key::Button); }
    void onLast();
    void scrollHorizontally(int direction);
    void zoomStep(int direction);

    // Buttons
    void onJump();
    void onSearch();
    void onSearchNext();
    void onSearchPrevious();
    void showHit();
    void onMarkRange();
    void onUnmarkAll();
    void onMarkAll();
    void onMarkPage();
    void onDeletePage();
    void onDefaults();
    void onHelp();
    void onFitWidth();
    void onFitHeight();
    void onPages2() { pressView(2); }
    void onPages4() { pressView(4); }
    void onPages6() { pressView(6); }
    void onExtra();
    void onPrintOne();
    void onPrint();
    void onExit();
    void onKeyT();
    void onKey1();
    void toggleMarkInSlot(int slot);

    // Picking and the caller's pop-up menu
    void startPicking(Purpose purpose);
    void endPicking(int picked);
    void popupMenu(QPoint globalPos);
    void popupCode(QChar code, int item);
    bool inStrip(QWidget *widget, QPoint pos) const;

    // Leaving
    void requestClose();
    void redraw();
    void printOne(qint32 page);

    PreviewSession &m_s;
    PreviewPageQueue &m_pages;
    const Report *m_report;
    PreviewState m_state;
    PageImageCache m_cache;
    const bool m_fixed;
    const bool m_flat;
    const bool m_archived;
    QString m_section;
    QString m_orientation;

    // Texts
    QString m_pgPrefix, m_pgsPrefix, m_connector, m_printAll, m_printMarked;
    QString m_titleFull, m_titleThumbs, m_titleZoomed, m_zoomPrompt, m_pickPrompt;

    // The window's own state (what it shows is m_state)
    bool m_opened = false;
    bool m_resized = false;
    bool m_closing = false;
    bool m_leaveConfirmed = false;
    int m_activeViewButton = -1;
    int m_callerStrip = 0;
    int m_stripHeight = 0;
    int m_popupDigit = 0;

    // Widgets
    QToolBar *m_toolBar = nullptr;
    QAction *m_actions[ButtonCount] = {};
    QList<QAction *> m_separators;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageCanvas *m_canvas = nullptr;
    ThumbnailPane *m_pane = nullptr;
    ValueLabel *m_prompt = nullptr;
    QAction *m_promptAction = nullptr;
    ValueLabel *m_zone[4] = {};
    ValueLabel *m_pageMessage = nullptr;
};
