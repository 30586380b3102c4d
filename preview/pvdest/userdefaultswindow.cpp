// "View and Print Defaults".

#include "userdefaultswindow.h"

#include "checkedspinbox.h"
#include "framework/accessibility.h"
#include "framework/dialogservice.h"
#include "framework/valuelabel.h"
#include "framework/waitcursor.h"
#include "pvbase/previewicons.h"
#include "pvbase/userinivalues.h"
#include "pvdest.h"
#include "runtime/inifile.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Name of the INI section that holds the thumbnail settings. load reads the Marked colour and the
// global ZoomSize/ZoomSizeLand values from it, and save writes them back to it.
const QString Thumb = QStringLiteral("Thumb15");
// Name of the INI section that holds the preview-wide settings. load uses its values as fallbacks
// whenever the report's own section lacks a key.
const QString Preview = QStringLiteral("PrintPreview15");

// Hint titles by tab.
const QString GeneralTitle = QStringLiteral(
    "Indicate which views to activate, what arrangement to open to when the preview is started, the percentage "
    "to jump on zooming and support for single page delete.");
// Both Image Size tabs share this title. tabChanged maps the portrait and landscape indices to it.
const QString ImageSizeTitle = QStringLiteral(
    "How would you prefer a full page to be displayed when starting the preview and when zooming from a "
    "thumbnail image.");
const QString ColorsTitle = QStringLiteral("Select the color to be used to indicate when a page has been flagged.");
// The Colors tab is the only one with standing hint text. focusMoved leaves this text in place
// while Colors is current, unless the focused widget has its own hint.
const QString ColorsText = QStringLiteral(
    "This option will determine the color of the marker displayed on Thumbnail pages.\r\n\r\nThe \"Marked\" color "
    "indicates that this page is marked(flagged) for printing. This may also be seen in full page view in the top "
    "left corner as a colored square.\r\n\r\nTo select a new color, click your left mouse button in the "
    "appropriate box or press the indicated hot key \"Alt+M\" for.");
const QString PrintingTitle = QStringLiteral(
    "Take care in setting these options.\r\n\r\nOn the next use of this report the preview will automatically be "
    "set to these choices.");

// Builds the hint for one page view checkbox. buildGeneral calls it with 2, 4 and 6, and %1
// becomes that count.
QString pageViewHint(int n)
{
    return QStringLiteral(
               "Checking this option will allow use of the %1 page thumbnail view.\r\n\r\nThe options for 2, 4 and "
               "6 page views are provided to support use of \"T\" to toggle views.\r\n\r\nIf only ONE of these "
               "options is activated then \"T\" will toggle between that option and full page preview.\r\n\r\nIf "
               "more than one of these options has been activated then \"T\" will step through each option "
               "including full page view")
        .arg(n);
}

// The captions are padded with spaces for display, so the accessible name uses the trimmed text,
// e.g. " Full Width " becomes "Full Width". check and group below follow the same rule.
QRadioButton *radio(const QString &text, QWidget *parent)
{
    auto *r = new QRadioButton(text, parent);
    r->setAccessibleName(text.trimmed());
    return r;
}

QCheckBox *check(const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setAccessibleName(text.trimmed());
    return c;
}

QGroupBox *group(const QString &title, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    g->setAccessibleName(title.trimmed());
    return g;
}

// "25-500": the percentages a zoom box takes.
QString percentRangeText() { return QStringLiteral("%1-%2").arg(ZoomPercentRange.low).arg(ZoomPercentRange.high); }

// Builds a zoom percentage entry. It is limited to ZoomPercentRange, and its accessible name is
// the full prompt, range included.
CheckedSpinBox *percentBox(const QString &name, QWidget *parent)
{
    auto *b = new CheckedSpinBox(3, parent);
    b->setLimits(ZoomPercentRange.low, ZoomPercentRange.high);
    b->setAccessibleName(name);
    return b;
}

// A wrapped text in a fixed room (enough for the longest hint title): a
// height that followed the width would let the hints squeeze the tabs.
class FixedHeightLabel : public ValueLabel
{
public:
    // The value part is left empty: only the caption text set through setText is shown.
    FixedHeightLabel(const QString &caption, QWidget *parent)
        : ValueLabel(caption, QString(), parent)
    { }
    // With no height-for-width, the layout keeps the minimum height set in the constructor. A long
    // hint then wraps inside that room instead of growing the label.
    bool hasHeightForWidth() const override { return false; }
};

// The INI packs a colour with red in the low byte, green in the next and blue in the third. For
// example, 255 gives red 255, green 0, blue 0 (load's default), and 65280 gives pure green. toIni
// packs the same way and drops alpha.
QColor fromIni(qint32 rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

qint32 toIni(const QColor &c) { return qint32(c.red()) | (qint32(c.green()) << 8) | (qint32(c.blue()) << 16); }

} // namespace

// The section name is cut to 32 characters. Tabs are added in the order of the Tab enum, so each
// tab index equals its enum value. currentIndex is compared with those values throughout, which is
// why both Image Size tabs are added even though one is later hidden.
UserDefaultsWindow::UserDefaultsWindow(PreviewSession &s, const QString &section, QWidget *parent)
    : QDialog(parent)
    , m_s(s)
    , m_section(section.left(32))
{
    setWindowTitle(QStringLiteral("View and Print Defaults"));
    setWindowModality(Qt::ApplicationModal);
    // These are the copies in force when the window opens. The copies box writes live into the
    // session, so reject restores this value, and out-of-range entries fall back to it.
    m_savedCopies = s.global.copies;
    m_landscape = s.internal.landscape;

    m_sheet = new QTabWidget(this);
    m_sheet->setAccessibleName(QStringLiteral("View and Print Defaults tabs"));
    m_tabs[General] = buildGeneral();
    m_tabs[ImageSizePortrait] = buildImageSize(false);
    m_tabs[ImageSizeLandscape] = buildImageSize(true);
    m_tabs[Colors] = buildColors();
    m_tabs[Printing] = buildPrinting();
    m_sheet->addTab(m_tabs[General], QStringLiteral("General"));
    m_sheet->addTab(m_tabs[ImageSizePortrait], QStringLiteral("Image Size"));
    m_sheet->addTab(m_tabs[ImageSizeLandscape], QStringLiteral("Image Size"));
    m_sheet->addTab(m_tabs[Colors], QStringLiteral("Colors"));
    m_sheet->addTab(m_tabs[Printing], QStringLiteral("Printing"));

    auto *hints = group(QStringLiteral("Option hints"), this);
    m_hintTitle = new FixedHeightLabel(QStringLiteral("Hint"), hints);
    m_hintTitle->setWordWrap(true);
    m_hintTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Four text lines plus a small margin: room for the longest title without the label
    // stretching.
    m_hintTitle->setMinimumHeight(m_hintTitle->fontMetrics().lineSpacing() * 4 + 4);
    m_hintText = new QPlainTextEdit(hints);
    m_hintText->setReadOnly(true);
    m_hintText->setAccessibleName(QStringLiteral("Hint text"));
    m_hintText->setMinimumHeight(m_hintText->fontMetrics().lineSpacing() * 6);
    auto *hv = new QVBoxLayout(hints);
    hv->addWidget(m_hintTitle);
    hv->addWidget(m_hintText, 1);

    m_saveGlobal = check(QStringLiteral(" Save as global defaults "), this);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setToolTip(QStringLiteral("Continue DEFAULTS option"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Cancel DEFAULTS option"));
    m_help = new QPushButton(QStringLiteral("More Help..."), this);
    m_help->setToolTip(QStringLiteral("Help!"));
    m_ok->setDefault(true);
    // m_hints maps each hinted widget to its text. focusMoved looks up the focused widget and its
    // ancestors in it.
    m_hints.insert(
        m_saveGlobal,
        QStringLiteral("Save all options, except printing options, as default for reports with no preset defaults"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveGlobal);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_sheet);
    main->addWidget(hints, 1);
    main->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &UserDefaultsWindow::save);
    connect(m_cancel, &QPushButton::clicked, this, &UserDefaultsWindow::reject);
    connect(m_help, &QPushButton::clicked, this, [] { showPreviewHelp(QStringLiteral("~Preview_Setup")); });
    auto *altM = new QShortcut(QKeySequence(QStringLiteral("Alt+M")), this);
    // Alt+M opens the colour chooser only while the Colors tab is current. Elsewhere the shortcut
    // does nothing.
    connect(altM, &QShortcut::activated, this, [this] {
        if (m_sheet->currentIndex() == Colors)
            chooseColour();
    });
    // focusChanged is application-wide. focusMoved filters out widgets that belong to other
    // windows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });

    // load runs while the dialog is still hidden. Toggled signals from the radios already reach
    // refresh and percentChosen, but percentChosen skips its redisplay because isVisible is false.
    load();

    // Only the Image Size tab of the report's orientation is offered.
    const bool other = !m_landscape;
    // Only one Image Size tab stays: a landscape report hides the portrait tab, and a portrait
    // report hides the landscape one. The hidden tab is also disabled so no focus or shortcut can
    // reach its controls.
    m_sheet->setTabVisible(other ? ImageSizeLandscape : ImageSizePortrait, false);
    m_tabs[other ? ImageSizeLandscape : ImageSizePortrait]->setEnabled(false);

    // currentChanged is connected only after setup. setCurrentIndex(General) does not emit when
    // General is already current, so tabChanged is called directly to set the first hint title and
    // run refresh.
    connect(m_sheet, &QTabWidget::currentChanged, this, &UserDefaultsWindow::tabChanged);
    applyAccessibleNames(this);
    m_sheet->setCurrentIndex(General);
    tabChanged(General);
    // Focusing the first page view checkbox goes through focusMoved, so its hint shows as soon as
    // the window opens.
    m_pageView[0]->setFocus(Qt::OtherFocusReason);
}

// The application-level focus handler and the spin box handlers are cut off first. Focus changes
// or editingFinished signals fired while child widgets are destroyed then cannot call back into
// this object.
UserDefaultsWindow::~UserDefaultsWindow()
{
    disconnect(qApp, nullptr, this, nullptr);
    for (SizeControls &c : m_size) {
        disconnect(c.fullPercent, nullptr, this, nullptr);
        disconnect(c.thumbPercent, nullptr, this, nullptr);
    }
    disconnect(m_copies, nullptr, this, nullptr);
}

// Builds the General tab. Each page view checkbox is paired with a starting image radio:
// m_pageView[k] controls m_start[k + 1] in refresh. Full page view (m_start[0]) is always
// available.
QWidget *UserDefaultsWindow::buildGeneral()
{
    auto *page = new QWidget;
    auto *options = group(QStringLiteral(" General options "), page);
    auto *grid = new QGridLayout(options);
    auto *ov = new QVBoxLayout;
    grid->addLayout(ov, 0, 0);
    const int views[3] = {2, 4, 6};
    for (int k = 0; k < 3; ++k) {
        m_pageView[k] = check(QStringLiteral(" Include %1 page thumbnail view ").arg(views[k]), options);
        m_hints.insert(m_pageView[k], pageViewHint(views[k]));
        ov->addWidget(m_pageView[k]);
        connect(m_pageView[k], &QCheckBox::toggled, this, &UserDefaultsWindow::refresh);
    }

    auto *start = group(QStringLiteral(" Preferred Starting Image "), options);
    auto *sv = new QVBoxLayout(start);
    // The four start radios share one parent group box, so Qt keeps them mutually exclusive.
    const QString startTexts[4]
        = {QStringLiteral(" Full page view first "), QStringLiteral(" 2 Page Thumbnail first "),
           QStringLiteral(" 4 Page Thumbnail first "), QStringLiteral(" 6 Page Thumbnail first ")};
    const QString startHints[4]
        = {QStringLiteral("Selecting this option will begin with a single page when entering the previewer"),
           QStringLiteral("Selecting this option will begin with side-by-side page images when entering the previewer"),
           QStringLiteral("Selecting this option will begin with 4 pages when entering the previewer"),
           QStringLiteral("Selecting this option will begin with 6 pages when entering the previewer")};
    for (int k = 0; k < 4; ++k) {
        m_start[k] = radio(startTexts[k], start);
        m_hints.insert(m_start[k], startHints[k]);
        sv->addWidget(m_start[k]);
    }
    grid->addWidget(start, 0, 1);
    ov = new QVBoxLayout;
    grid->addLayout(ov, 1, 0, 1, 2);

    auto *stepPrompt = new QLabel(QStringLiteral("Zoom step (%) :"), options);
    m_zoomStep = new QComboBox(options);
    // The combo box items are the ZoomSteps values as text. load selects by matching text, and
    // save writes the current text as is.
    for (const int step : ZoomSteps)
        m_zoomStep->addItem(QString::number(step));
    m_zoomStep->setAccessibleName(QStringLiteral("Zoom step (%)"));
    stepPrompt->setBuddy(m_zoomStep);
    m_hints.insert(
        m_zoomStep,
        QStringLiteral(
            "You may select a zoom step size from the drop down list. This will determine the change in image size when "
            "zooming to a different level."));
    auto *step = new QHBoxLayout;
    step->addWidget(stepPrompt);
    step->addWidget(m_zoomStep);
    step->addStretch();
    ov->addLayout(step);

    m_scroll = check(QStringLiteral(" Scroll image on PgUp / PgDn "), options);
    m_hints.insert(
        m_scroll,
        QStringLiteral(
            "This option determines the behavior of PgDn and PgUp when the image being viewed exceeds the height of the "
            "window.\r\n\r\nWhen checked the image will scroll to the bottom or top before going to the next or previous "
            "page."));
    // Unlike most options, scrolling takes effect in the session as soon as it is toggled,
    // independent of Ok.
    connect(m_scroll, &QCheckBox::toggled, this, [this](bool on) { m_s.internal.pageKeysScroll = on ? 1 : 0; });
    m_standardDelete = check(QStringLiteral(" Disable single page delete "), options);
    m_hints.insert(m_standardDelete, QStringLiteral("Checking here will disable the single page delete option"));
    ov->addWidget(m_scroll);
    ov->addWidget(m_standardDelete);

    auto *v = new QVBoxLayout(page);
    v->addWidget(options);
    v->addStretch();
    return page;
}

// m_size is indexed by the bool: 0 for portrait, 1 for landscape. Button ids 1 to 3 and the radio
// order follow the INI codes used by setSizes and fullPageText: 1 full width, 2 full height,
// otherwise a percentage.
QWidget *UserDefaultsWindow::buildImageSize(bool landscape)
{
    SizeControls &c = m_size[landscape];
    auto *page = new QWidget;
    auto *box = group(landscape ? QStringLiteral(" Options for LANDSCAPE reports ")
                                : QStringLiteral(" Options for PORTRAIT reports "),
                      page);

    auto *full = group(QStringLiteral(" Full Page Image Size "), box);
    auto *fg = new QGridLayout(full);
    const QString fullTexts[3]
        = {QStringLiteral(" Full Width "), QStringLiteral(" Full Height "), QStringLiteral(" Percentage ")};
    const QString fullHints[3] = {
        QStringLiteral("This option will fit the page into the available width of the display area"),
        QStringLiteral("This option will fit the page into the available height of the display area"),
        QStringLiteral("Selecting this option will enable the entry of a zoom percentage when entering the previewer")};
    auto *fullGroup = new QButtonGroup(full);
    for (int k = 0; k < 3; ++k) {
        c.fullPage[k] = radio(fullTexts[k], full);
        m_hints.insert(c.fullPage[k], fullHints[k]);
        fullGroup->addButton(c.fullPage[k], k + 1);
        fg->addWidget(c.fullPage[k], k, 0);
    }
    // One text serves as accessible name, tooltip and prompt, e.g. "Preset zoom percentage
    // (25-500)".
    const QString fullName = QStringLiteral("Preset zoom percentage (%1)").arg(percentRangeText());
    c.fullPercent = percentBox(fullName, full);
    c.fullPercent->setToolTip(QLatin1Char(' ') + fullName + QLatin1Char(' '));
    m_hints.insert(c.fullPercent, QStringLiteral("The zoom percentage you desire when entering the previewer"));
    auto *fullPrompt = new QLabel(QLatin1Char(' ') + fullName + QLatin1Char(' '), full);
    fullPrompt->setBuddy(c.fullPercent);
    fg->addWidget(c.fullPercent, 2, 1);
    fg->addWidget(fullPrompt, 2, 2);
    fg->setColumnStretch(3, 1);

    auto *thumb = group(QStringLiteral(" Thumb Zoom Image Size "), box);
    auto *tg = new QGridLayout(thumb);
    auto *thumbGroup = new QButtonGroup(thumb);
    c.thumb[0] = radio(QStringLiteral(" Best fit, no scroll "), thumb);
    c.thumb[1] = radio(QStringLiteral(" Percentage "), thumb);
    thumbGroup->addButton(c.thumb[0], 1);
    thumbGroup->addButton(c.thumb[1], 2);
    const QString thumbRange = QStringLiteral(" (%1) ").arg(percentRangeText());
    c.thumbPercent = percentBox(QStringLiteral("Thumb zoom percentage (%1)").arg(percentRangeText()), thumb);
    c.thumbPercent->setToolTip(thumbRange);
    auto *thumbPrompt = new QLabel(thumbRange, thumb);
    thumbPrompt->setBuddy(c.thumbPercent);
    tg->addWidget(c.thumb[0], 0, 0);
    tg->addWidget(c.thumb[1], 1, 0);
    tg->addWidget(c.thumbPercent, 1, 1);
    tg->addWidget(thumbPrompt, 1, 2);
    tg->setColumnStretch(3, 1);

    // Both percentage boxes start at 100 and disabled. percentChosen enables each only while its
    // Percentage radio is on. When editing ends, checkPercent replaces an out-of-range entry with
    // 100.
    for (CheckedSpinBox *b : {c.fullPercent, c.thumbPercent}) {
        b->setValue(100);
        b->setEnabled(false);
        connect(b, &QAbstractSpinBox::editingFinished, this, [this, b] { checkPercent(b); });
    }
    // The lambdas hold a reference into m_size, a member array that lives as long as the window.
    connect(c.fullPage[2], &QRadioButton::toggled, this, [this, &c](bool on) { percentChosen(c.fullPercent, on); });
    connect(c.thumb[1], &QRadioButton::toggled, this, [this, &c](bool on) { percentChosen(c.thumbPercent, on); });

    auto *bv = new QVBoxLayout(box);
    bv->addWidget(full);
    bv->addWidget(thumb);
    auto *v = new QVBoxLayout(page);
    v->addWidget(box);
    v->addStretch();
    return page;
}

// Builds the Colors tab: a button whose icon is the Marked colour swatch painted by paintColour.
// Clicking it, or pressing Alt+M, runs chooseColour.
QWidget *UserDefaultsWindow::buildColors()
{
    auto *page = new QWidget;
    auto *box = group(QStringLiteral(" Color options for Thumbnail Images "), page);
    auto *colours = group(QStringLiteral(" Thumbnail Colors "), box);
    m_colourBox = new QToolButton(colours);
    m_colourBox->setIconSize(QSize(48, 24));
    m_colourBox->setAutoRaise(false);
    m_colourBox->setAccessibleName(QStringLiteral("Marked"));
    m_colourBox->setToolTip(QStringLiteral("Click on box to change color"));
    auto *marked = new QLabel(QStringLiteral("Marked"), colours);
    marked->setBuddy(m_colourBox);
    auto *click = new QLabel(QStringLiteral("Click on box to change color"), colours);
    auto *g = new QGridLayout(colours);
    g->addWidget(m_colourBox, 0, 0);
    g->addWidget(marked, 0, 1);
    g->addWidget(click, 1, 0, 1, 3);
    g->setColumnStretch(2, 1);
    connect(m_colourBox, &QToolButton::clicked, this, &UserDefaultsWindow::chooseColour);

    auto *bv = new QVBoxLayout(box);
    bv->addWidget(colours);
    bv->addStretch();
    auto *v = new QVBoxLayout(page);
    v->addWidget(box);
    return page;
}

// Builds the Printing tab. Every choice here runs refresh, which redraws the layout and collation
// pictures and enables the n-up and border choices.
QWidget *UserDefaultsWindow::buildPrinting()
{
    auto *page = new QWidget;
    auto *box = group(QStringLiteral(" Printing options for THIS report "), page);

    auto *pageOptions = group(QStringLiteral(" Page Options "), box);
    auto *pv = new QVBoxLayout(pageOptions);
    const QString upTexts[3]
        = {QStringLiteral(" 1up (print 1 pages per page) "), QStringLiteral(" 2up (print 2 pages per page) "),
           QStringLiteral(" 4up (print 4 pages per page) ")};
    const QString upHints[3] = {
        QStringLiteral("STANDARD, one page per page report."),
        QStringLiteral("This option prints two report \"pages\" on each physical page. With this option you may select "
                       "a border type.\r\n\r\nThis option prints each page at half size.\r\n\r\nPlease note that this "
                       "option reverses the current report orientation from Portrait to Landscape or Landscape to "
                       "Portrait."),
        QStringLiteral("This option prints 4 small report \"pages\" on each physical page. With this option you may "
                       "select a border type.\r\n\r\nThis option prints each page at quarter size and for this reason "
                       "should only be used on high quality laser and ink jet printers.")};
    // Radio k stands for the INI code k + 1, which upCount rebuilds from the checked radio.
    for (int k = 0; k < 3; ++k) {
        m_up[k] = radio(upTexts[k], pageOptions);
        m_hints.insert(m_up[k], upHints[k]);
        pv->addWidget(m_up[k]);
        connect(m_up[k], &QRadioButton::toggled, this, &UserDefaultsWindow::refresh);
    }

    // The borders group is kept as a member so refresh can disable it as a whole when printing
    // 1up.
    m_borders = group(QStringLiteral(" Borders "), box);
    auto *bv = new QVBoxLayout(m_borders);
    const QString borderTexts[3] = {QStringLiteral(" None "), QStringLiteral(" Boxed "), QStringLiteral(" Seperated ")};
    const QString borderHints[3]
        = {QStringLiteral("No borders are printed around or between \"pages\".\r\n\r\nOn 2up or 4up printing of some "
                          "reports this may make individual \"pages\" harder to identify."),
           QStringLiteral("This option prints a box around each \"page\" for easier identification."),
           QStringLiteral("This option prints a seperator between each \"page\" for easier identification.")};
    for (int k = 0; k < 3; ++k) {
        m_border[k] = radio(borderTexts[k], m_borders);
        m_hints.insert(m_border[k], borderHints[k]);
        bv->addWidget(m_border[k]);
        connect(m_border[k], &QRadioButton::toggled, this, &UserDefaultsWindow::refresh);
    }

    // Each picture label is slightly larger than the pixmap refresh draws into it: 52x52 inside
    // 56x56, and 64x30 inside 68x34.
    m_layoutPicture = new QLabel(box);
    m_layoutPicture->setFixedSize(56, 56);
    m_collationPicture = new QLabel(box);
    m_collationPicture->setFixedSize(68, 34);

    auto *copiesPrompt = new QLabel(QStringLiteral("Copies :"), box);
    m_copies = new CheckedSpinBox(3, box);
    m_copies->setLimits(CopiesRange.low, CopiesRange.high);
    m_copies->setAccessibleName(QStringLiteral("Copies"));
    copiesPrompt->setBuddy(m_copies);
    m_hints.insert(
        m_copies,
        QStringLiteral("Indicate the number of copies you wish as the default for this report whenever it is opened."));
    // When editing ends out of range, the entry is reset to the copies in force at opening, or to
    // 1 if that was not positive.
    connect(m_copies, &QAbstractSpinBox::editingFinished, this, [this] {
        if (!m_copies->inLimits())
            m_copies->showAgain(m_savedCopies > 0 ? m_savedCopies : 1);
    });
    // Valid values go straight into the session's copies. reject undoes this with m_savedCopies.
    connect(m_copies, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_copies->inLimits())
            m_s.global.copies = qint16(v);
    });

    m_collate = check(QStringLiteral(" Collate copies "), box);
    m_hints.insert(
        m_collate,
        QStringLiteral(
            "Check this option if you prefer multiple copies of this report to be collated. (pages 1-2-3-4 for each "
            "copy).\r\n\r\nPlease note that selecting this option will slow report printing."));
    m_reverse = check(QStringLiteral(" Reverse print order "), box);
    m_hints.insert(
        m_reverse,
        QStringLiteral(
            "Primary use is on printers such as ink jets which leave a finished report in reverse page order.\r\n\r\n"
            "Selecting this option will result in a finished report which is in correct order on printers which reverse "
            "page order in the final report."));
    m_duplex = check(QStringLiteral(" Duplex (print both sides) "), box);
    m_hints.insert(
        m_duplex,
        QStringLiteral(
            "This option permits printing both sides of paper.\r\n\r\nYou will be prompted to feed the pages printed back "
            "through the printer.\r\n\r\nThis option is NOT recommended for shared printers since other print jobs could "
            "be processed between reset and continuance of the current report."));
    // Collate and reverse change the collation picture, and duplex changes the layout picture.
    for (QCheckBox *c : {m_collate, m_reverse, m_duplex})
        connect(c, &QCheckBox::toggled, this, &UserDefaultsWindow::refresh);
    auto *note = new QLabel(QStringLiteral("(for this report only - not saved as a global default)"), box);

    auto *grid = new QGridLayout(box);
    grid->addWidget(pageOptions, 0, 0);
    grid->addWidget(m_borders, 0, 1);
    grid->addWidget(m_layoutPicture, 0, 2, Qt::AlignCenter);
    auto *copies = new QHBoxLayout;
    copies->addWidget(copiesPrompt);
    copies->addWidget(m_copies);
    copies->addStretch();
    grid->addLayout(copies, 1, 0);
    grid->addWidget(m_collationPicture, 1, 2, Qt::AlignCenter);
    grid->addWidget(m_collate, 2, 0, 1, 2);
    grid->addWidget(m_reverse, 3, 0, 1, 2);
    grid->addWidget(m_duplex, 4, 0, 1, 2);
    grid->addWidget(note, 5, 0, 1, 3);

    auto *v = new QVBoxLayout(page);
    v->addWidget(box);
    v->addStretch();
    return page;
}

// The values as saved: the global ones, overridden by the report's own.
void UserDefaultsWindow::load()
{
    const IniFile ini(previewPath(m_s.global.userIniFile.trimmed()));
    using V = UserIniValue;
    auto num = [&](const QString &section, const char *key, V kind, qint32 fallback) {
        return readUserValue(ini, section, QString::fromLatin1(key), kind, fallback);
    };
    InternalGroup &i = m_s.internal;
    const QString &r = m_section;

    // A default of 255 unpacks through fromIni to pure red.
    m_marked = num(Thumb, "Marked", V::Colour, 255);
    const qint32 zoomSize = num(r, "ZoomSize", V::ThumbZoomSize, num(Thumb, "ZoomSize", V::ThumbZoomSize, 1));
    const qint32 zoomSizeLand
        = num(r, "ZoomSizeLand", V::ThumbZoomSize, num(Thumb, "ZoomSizeLand", V::ThumbZoomSize, 1));
    const qint32 defaultSize = num(r, "DefaultSize", V::FullPageSize, num(Preview, "DefaultSize", V::FullPageSize, 1));
    const qint32 defaultSizeLand
        = num(r, "DefaultSizeLand", V::FullPageSize, num(Preview, "DefaultSizeLand", V::FullPageSize, 1));
    const qint32 sequence
        = num(r, "OptionSequence", V::OptionSequence, num(Preview, "OptionSequence", V::OptionSequence, 1));
    // Single page delete is read only from the global section and save always writes it there.
    const qint32 standardDelete = num(Preview, "StandardDelete", V::Switch, 0);
    const qint32 step = num(r, "ZoomStepSize", V::ZoomStep, num(Preview, "ZoomStepSize", V::ZoomStep, 5));
    // One character per thumbnail view, in the order 2, 4, 6, where "1" means included. For
    // example, "101" enables the 2 and 6 page views, and the default "111" enables all three.
    const QString views = ini.value(r, QStringLiteral("PageView"),
                                    ini.value(Preview, QStringLiteral("PageView"), QStringLiteral("111")));
    // The scrolling in force for this report: its own, else the global one.
    i.pageKeysScroll = quint8(num(r, "ScrollPage", V::Switch, num(Preview, "ScrollPage", V::Switch, 1)));
    // The window shows the copies the report has now.
    const bool reverse = num(r, "ReverseOrder", V::Switch, 0) != 0;
    const bool collate = num(r, "CollateCopies", V::Switch, 0) != 0;
    const bool duplex = num(r, "Duplex", V::Switch, 0) != 0;
    const qint32 up = num(r, "UpOption", V::UpOption, 1);
    const qint32 border = num(r, "BorderOption", V::BorderOption, 1);

    // A string shorter than three characters leaves the missing views unchecked, since mid returns
    // an empty string.
    for (int k = 0; k < 3; ++k)
        m_pageView[k]->setChecked(views.mid(k, 1) == QLatin1String("1"));
    // The sequence indexes the radios directly: 1 is full page first, and 2 to 4 are the 2, 4 and
    // 6 page thumbnails.
    m_start[sequence - 1]->setChecked(true);
    // A saved step that is not among the listed steps falls back to the first item.
    const int stepAt = m_zoomStep->findText(QString::number(step));
    m_zoomStep->setCurrentIndex(stepAt >= 0 ? stepAt : 0);
    m_scroll->setChecked(i.pageKeysScroll);
    m_standardDelete->setChecked(standardDelete != 0);
    // Both orientations are loaded even though one tab is hidden, so a global save writes sensible
    // values for both.
    setSizes(false, defaultSize, zoomSize);
    setSizes(true, defaultSizeLand, zoomSizeLand);
    paintColour();
    m_up[up - 1]->setChecked(true);
    m_border[border - 1]->setChecked(true);
    // Copies come from the session, not the INI.
    m_copies->setValue(m_savedCopies);
    m_collate->setChecked(collate);
    m_reverse->setChecked(reverse);
    m_duplex->setChecked(duplex);
}

// Full page code 1 is full width and 2 is full height; any other value is taken as a percentage.
// For example, 150 checks Percentage and puts 150 in the box. A thumb code of 1 is best fit, and
// anything else is a percentage.
void UserDefaultsWindow::setSizes(bool landscape, qint32 fullPage, qint32 thumb)
{
    SizeControls &c = m_size[landscape];
    if (fullPage == 1 || fullPage == 2) {
        c.fullPage[fullPage - 1]->setChecked(true);
    } else {
        // Checking the radio runs percentChosen, which may set 100 into an empty box. The setValue
        // that follows then puts in the loaded percentage.
        c.fullPage[2]->setChecked(true);
        c.fullPercent->setValue(fullPage);
        c.fullPercent->setEnabled(true);
    }
    if (thumb == 1) {
        c.thumb[0]->setChecked(true);
    } else {
        c.thumb[1]->setChecked(true);
        c.thumbPercent->setValue(thumb);
        c.thumbPercent->setEnabled(true);
    }
}

// Runs whenever a Percentage radio toggles. The box is enabled only while its radio is on, and a
// zero value is replaced with 100. The value is shown again only once the window is visible, not
// during load.
void UserDefaultsWindow::percentChosen(CheckedSpinBox *box, bool on)
{
    box->setEnabled(on);
    if (!on)
        return;
    if (box->value() == 0)
        box->setValue(100);
    if (isVisible())
        box->showAgain(box->value());
}

// An entry outside ZoomPercentRange, typed or left over, becomes 100.
void UserDefaultsWindow::checkPercent(CheckedSpinBox *box)
{
    if (!box->inLimits())
        box->showAgain(100);
}

void UserDefaultsWindow::selectTab(Tab t) { m_sheet->setCurrentIndex(t); }

// Sets the hint title for the newly current tab. Only Colors gets fixed hint text; the others
// start empty until a hinted widget takes focus. refresh follows because its work depends on the
// current tab.
void UserDefaultsWindow::tabChanged(int index)
{
    switch (index) {
    case General:
        setHintTitle(GeneralTitle);
        setHintText(QString());
        break;
    case ImageSizePortrait:
    case ImageSizeLandscape:
        setHintTitle(ImageSizeTitle);
        setHintText(QString());
        break;
    case Colors:
        setHintTitle(ColorsTitle);
        setHintText(ColorsText);
        break;
    case Printing:
        setHintTitle(PrintingTitle);
        setHintText(QString());
        break;
    default: break;
    }
    refresh();
}

// Focus moving outside this window, or into the hint widgets themselves, leaves the hint
// unchanged, so the hint text can be scrolled or selected. Otherwise the old hint is cleared,
// except on Colors, and the focused widget's ancestors are searched up to the window. The nearest
// hinted one wins, so the inner editor of a spin box shows the spin box's hint.
void UserDefaultsWindow::focusMoved(QWidget *now)
{
    if (!now || now->window() != this || now == m_hintTitle || now == m_hintText || m_hintText->isAncestorOf(now))
        return;
    if (m_sheet->currentIndex() != Colors)
        setHintText(QString());
    for (QWidget *w = now; w && w != this; w = w->parentWidget()) {
        const auto it = m_hints.constFind(w);
        if (it != m_hints.constEnd()) {
            setHintText(*it);
            return;
        }
    }
}

// The raw text is kept with its CRLF pairs, while the label shows plain line breaks.
void UserDefaultsWindow::setHintTitle(const QString &t)
{
    m_hintTitleText = t;
    QString shown = t;
    m_hintTitle->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void UserDefaultsWindow::setHintText(const QString &t)
{
    m_hintTextText = t;
    QString shown = t;
    m_hintText->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The m_refreshing flag stops a nested run if enabling or checking widgets triggers another
// refresh. Work is limited to the current tab, so tabChanged runs refresh again on every switch.
void UserDefaultsWindow::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const int tab = m_sheet->currentIndex();
    if (tab == General) {
        for (int k = 0; k < 3; ++k)
            m_start[k + 1]->setEnabled(m_pageView[k]->isChecked());
    }
    // The printing options are the report's own whatever the choice.
    m_saveGlobal->setVisible(tab != Printing);
    if (tab == Printing) {
        const int up = upCount();
        const int border = borderType();
        const bool duplex = m_duplex->isChecked();
        // The layout picture depends on the up code, the session's orientation, duplex and the
        // border type. For example, 2up portrait with Boxed chooses a different name than 1up.
        m_layoutName = layoutPictureName(up, m_s.internal.landscape, duplex, border);
        m_layoutPicture->setPixmap(previewIcon(m_layoutName).pixmap(52, 52));
        m_layoutPicture->setAccessibleName(m_layoutName);
        const bool collated = m_collate->isChecked();
        const bool reversed = m_reverse->isChecked();
        m_collationName = collationPictureName(collated, reversed);
        m_collationPicture->setPixmap(previewIcon(m_collationName).pixmap(64, 30));
        m_collationPicture->setAccessibleName(m_collationName);
        // 2up and 4up can be chosen only when the session offers pages per sheet. Borders apply
        // only to multi-up printing.
        const bool nUp = m_s.internal.offerPagesPerSheet;
        m_up[1]->setEnabled(nUp);
        m_up[2]->setEnabled(nUp);
        m_borders->setEnabled(nUp && up != 1);
    }
    m_refreshing = false;
}

// Fills the swatch with the Marked colour and outlines it. The rectangle is shrunk by one pixel so
// its right and bottom edges fall inside the pixmap.
void UserDefaultsWindow::paintColour()
{
    QPixmap pm(m_colourBox->iconSize());
    pm.fill(fromIni(m_marked));
    QPainter p(&pm);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.end();
    m_colourBox->setIcon(QIcon(pm));
    const QColor c = fromIni(m_marked);
    m_colourBox->setAccessibleDescription(
        QStringLiteral("Red %1, green %2, blue %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}

// The chooser starts from the current colour. An invalid result, such as a cancelled chooser,
// keeps m_marked unchanged, and the swatch is repainted in both cases.
void UserDefaultsWindow::chooseColour()
{
    ColorRequest request;
    request.title = QStringLiteral("Marked Color");
    request.start = fromIni(m_marked);
    request.asker = this;
    const QColor chosen = dialogs().color(request);
    if (chosen.isValid())
        m_marked = toIni(chosen);
    paintColour();
}

// Returns the INI code 1 to 4 of the checked start radio, or 1 if none is checked.
int UserDefaultsWindow::startSequence() const
{
    for (int k = 0; k < 4; ++k)
        if (m_start[k]->isChecked())
            return k + 1;
    return 1;
}

// Returns the INI code, not a page count: 1up gives 1, 2up gives 2 and 4up gives 3.
int UserDefaultsWindow::upCount() const { return m_up[2]->isChecked() ? 3 : (m_up[1]->isChecked() ? 2 : 1); }

int UserDefaultsWindow::borderType() const { return m_border[2]->isChecked() ? 3 : (m_border[1]->isChecked() ? 2 : 1); }

// A percentage out of range is written as 100. Otherwise the result is "2" for full height and "1"
// for full width, and also "1" when no radio is checked.
QString UserDefaultsWindow::fullPageText(bool landscape) const
{
    const SizeControls &c = m_size[landscape];
    if (c.fullPage[2]->isChecked())
        return QString::number(c.fullPercent->inLimits() ? c.fullPercent->value() : 100);
    return c.fullPage[1]->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
}

QString UserDefaultsWindow::thumbText(bool landscape) const
{
    const SizeControls &c = m_size[landscape];
    if (c.thumb[1]->isChecked())
        return QString::number(c.thumbPercent->inLimits() ? c.thumbPercent->value() : 100);
    return QStringLiteral("1");
}

// The reverse of load's parsing: with the 2 and 6 page views checked, the result is "101".
QString UserDefaultsWindow::pageViewText() const
{
    QString t;
    for (QCheckBox *c : m_pageView)
        t += c->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

// Entries are normalised first, then the copies are fixed, then every INI change is collected and
// applied in one call. The dialog closes only if that call succeeds.
void UserDefaultsWindow::save()
{
    // An entry still being typed counts as entered.
    for (SizeControls &c : m_size) {
        checkPercent(c.fullPercent);
        checkPercent(c.thumbPercent);
    }
    if (!m_copies->inLimits())
        m_copies->setValue(m_savedCopies > 0 ? m_savedCopies : 1);
    m_s.global.copies = qint16(m_copies->value());

    IniFile ini(previewPath(m_s.global.userIniFile.trimmed()));
    const QString &r = m_section;
    const auto n = [](int v) { return QString::number(v); };
    // A per-report save stores sizes only for the report's own orientation, under the key that
    // load reads first.
    const QString zoomKey = m_landscape ? QStringLiteral("ZoomSizeLand") : QStringLiteral("ZoomSize");
    const QString sizeKey = m_landscape ? QStringLiteral("DefaultSizeLand") : QStringLiteral("DefaultSize");

    // Printing options always go to the report's section. The Marked colour and single page delete
    // always go to the global sections.
    QList<IniChange> changes;
    const auto set = [&changes](const QString &section, const QString &key, const QString &value) {
        changes.append({section, key, value});
    };
    set(r, QStringLiteral("Copies"), n(m_copies->value()));
    set(r, QStringLiteral("ReverseOrder"), n(m_reverse->isChecked()));
    set(r, QStringLiteral("CollateCopies"), n(m_collate->isChecked()));
    set(r, QStringLiteral("Duplex"), n(m_duplex->isChecked()));
    set(r, QStringLiteral("UpOption"), n(upCount()));
    set(r, QStringLiteral("BorderOption"), n(borderType()));
    set(Thumb, QStringLiteral("Marked"), n(m_marked));
    set(Preview, QStringLiteral("StandardDelete"), n(m_standardDelete->isChecked()));
    // A global save writes the view options to the global sections for both orientations. It then
    // removes the report's own copies of those keys (a null value), so load falls back to the new
    // globals for this report. Without the global option, the same options go only to the report's
    // section.
    if (m_saveGlobal->isChecked()) {
        set(Thumb, QStringLiteral("ZoomSize"), thumbText(false));
        set(Thumb, QStringLiteral("ZoomSizeLand"), thumbText(true));
        set(Preview, QStringLiteral("ScrollPage"), n(m_scroll->isChecked()));
        set(Preview, QStringLiteral("DefaultSize"), fullPageText(false));
        set(Preview, QStringLiteral("DefaultSizeLand"), fullPageText(true));
        set(Preview, QStringLiteral("PageView"), pageViewText());
        set(Preview, QStringLiteral("ZoomStepSize"), m_zoomStep->currentText());
        set(Preview, QStringLiteral("OptionSequence"), n(startSequence()));
        for (const QString &key : {QStringLiteral("ScrollPage"), QStringLiteral("PageView"),
                                   QStringLiteral("ZoomStepSize"), QStringLiteral("OptionSequence"), zoomKey, sizeKey})
            changes.append({r, key, std::nullopt});
    } else {
        set(r, QStringLiteral("ScrollPage"), n(m_scroll->isChecked()));
        set(r, QStringLiteral("PageView"), pageViewText());
        set(r, QStringLiteral("ZoomStepSize"), m_zoomStep->currentText());
        set(r, QStringLiteral("OptionSequence"), n(startSequence()));
        set(r, zoomKey, thumbText(m_landscape));
        set(r, sizeKey, fullPageText(m_landscape));
    }
    // The change list is applied in one call. On failure, the problem is reported and Ok leaves
    // the window as it is.
    if (const Result<> saved = ini.apply(changes); !saved) {
        // Nothing is lost: the window stays open with the choices made.
        ini.reportUnsaved(saved);
        return;
    }
    accept();
}

// Undoes the live copies updates made by the copies box before closing.
void UserDefaultsWindow::reject()
{
    m_s.global.copies = m_savedCopies;
    QDialog::reject();
}

// A blank section name opens nothing. The orientation is ignored; the window takes its orientation
// from the session instead.
void QVR_USERDEFAULTS(PreviewSession &s, const QString &sectionName, const QString &orientation)
{
    Q_UNUSED(orientation);
    if (sectionName.trimmed().isEmpty())
        return;
    // The wait cursor covers only construction, including the INI read in load. It is released
    // before the modal exec, and the window is deleted once exec returns.
    auto *window = [&] {
        WaitCursor wait;
        return new UserDefaultsWindow(s, sectionName, QApplication::activeWindow());
    }();
    window->exec();
    delete window;
}
