/*
 * The splash and About windows that both programs show. SplashBase stacks the program picture, the
 * notice, the web text and an optional e-mail text in a vertical layout. It arms a single-shot
 * timer in init() that finishes the window with its current response, and centres the MDI
 * subwindow on the first show unless a position is saved. LinkText makes a label clickable and
 * keyboard-operable through its activated() signal. SplashScreenBase drops the title bar and
 * closes on a click, while AboutBase adds a Close button and wires the link texts to the shell.
 */
#include "splashbase.h"

#include "framework/drawnicons.h"
#include "framework/shell.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The shown lines put a label before the maker's values; the About handlers open the bare
// addresses, not these lines.
QString webLine() { return QStringLiteral("Web Site - ") + QString::fromUtf16(Maker::webAddress); }
QString emailLine() { return QStringLiteral("Email - ") + QString::fromUtf16(Maker::emailAddress); }

} // namespace

LinkText::LinkText(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // A strong focus policy lets the text take the focus by tab or click, so keyPressEvent sees
    // Space and Enter.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setForegroundRole(QPalette::Link);
}

void LinkText::mousePressEvent(QMouseEvent *event)
{
    // Only the left button activates; any other button gets QLabel's own handling.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit activated();
        return;
    }
    QLabel::mousePressEvent(event);
}

void LinkText::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit activated();
        return;
    default: QLabel::keyPressEvent(event);
    }
}

// `links` chooses LinkText or plain QLabel for both texts; with `email` false, m_email stays null,
// which the alignment loop and the layout step both allow for.
SplashBase::SplashBase(const QString &procedureName, const QString &programName, int timeout, bool links, bool email)
    : ProcedureWindow(procedureName)
    , m_timeout(timeout)
{
    setHelpKeyword(QStringLiteral("~Contents"));
    m_picture = new QLabel(this);
    m_picture->setPixmap(drawnSplashPicture(QSize(440, 220), programName));
    m_picture->setAccessibleName(programName);
    m_notice = new QLabel(QString::fromUtf16(Maker::notice), this);
    if (links) {
        m_web = new LinkText(webLine(), this);
        if (email)
            m_email = new LinkText(emailLine(), this);
    } else {
        m_web = new QLabel(webLine(), this);
        if (email)
            m_email = new QLabel(emailLine(), this);
    }
    m_web->setObjectName(QStringLiteral("webText"));
    // m_email may be null here, hence the check inside the loop.
    for (QLabel *l : {m_notice, m_web, m_email}) {
        if (l)
            l->setAlignment(Qt::AlignHCenter);
    }

    // Order from top: picture, notice, web, e-mail; subclasses append below through layout().
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_notice);
    m_layout->addWidget(m_web, 0, Qt::AlignHCenter);
    if (m_email) {
        m_email->setObjectName(QStringLiteral("emailText"));
        m_layout->addWidget(m_email, 0, Qt::AlignHCenter);
    }

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The timer closes with whatever response() holds then, not a fixed one; it is armed only in
    // init().
    connect(m_timer, &QTimer::timeout, this, [this] { finish(response()); });
}

int SplashBase::init()
{
    // The timeout is read here, so a setTimeout() made before init() is the one used.
    m_timer->start(m_timeout);
    return OutcomeProceed;
}

void SplashBase::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // Centring happens on the first show only; a later show keeps wherever the user moved the
    // window.
    if (m_placed)
        return;
    m_placed = true;
    QMdiSubWindow *sub = subWindow();
    // Leaves the position alone outside an MDI area, without a host, or when the ini file holds an
    // XPos for this procedure.
    if (!sub || !sub->mdiArea() || !host() || host()->iniFile().contains(procedureName(), u"XPos"))
        return;
    const QSize room = sub->mdiArea()->viewport()->size();
    // Example: a viewport of 800×600 and a subwindow of 460×300 give (170, 150); qMax keeps the
    // corner at 0 when the window is larger than the area.
    sub->move(qMax(0, (room.width() - sub->width()) / 2), qMax(0, (room.height() - sub->height()) / 2));
}

// Five seconds and plain labels; `email` keeps its default, so the e-mail line shows too,
// unclickable.
SplashScreenBase::SplashScreenBase(const QString &programName)
    : SplashBase(QStringLiteral("SplashWindow"), programName, 5000, false)
{
    setWindowTitle(programName);
}

void SplashScreenBase::mousePressEvent(QMouseEvent *event)
{
    // A left or right press closes at once with the current response; other buttons pass on.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        finish(response());
        return;
    }
    SplashBase::mousePressEvent(event);
}

void SplashScreenBase::showEvent(QShowEvent *event)
{
    // A splash has no title bar; the flags are the subwindow's, which exists
    // only once the window is shown.
    if (QMdiSubWindow *sub = subWindow(); sub && !(sub->windowFlags() & Qt::FramelessWindowHint))
        sub->setWindowFlags(sub->windowFlags() | Qt::FramelessWindowHint);
    SplashBase::showEvent(event);
}

// Half a minute, with clickable link texts.
AboutBase::AboutBase(const QString &programName, bool email)
    : SplashBase(QStringLiteral("SplashWindow2"), programName, 30000, true, email)
{
    setWindowTitle(QStringLiteral("About ") + programName);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setToolTip(QStringLiteral("Close the About Window"));
    m_close->setDefault(true);
    layout()->addWidget(m_close, 0, Qt::AlignHCenter);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
    // The cast holds because `links` is true here, so the web text was made as a LinkText.
    connect(static_cast<LinkText *>(webText()), &LinkText::activated, this,
            [this] { OpenLinkWithShell(this, QString::fromUtf16(Maker::webAddress)); });
    // The e-mail text is null when `email` is false.
    if (emailText())
        connect(static_cast<LinkText *>(emailText()), &LinkText::activated, this, [this] {
            OpenLinkWithShell(this, QStringLiteral("mailto:") + QString::fromUtf16(Maker::emailAddress));
        });
}
