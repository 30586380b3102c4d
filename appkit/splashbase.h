#pragma once

#include "appkit/appkit_export.h"

#include "framework/procedurewindow.h"

#include <QLabel>

class QTimer;
class QPushButton;
class QVBoxLayout;

// The maker's values that the splash and About windows show.
namespace Maker {
inline constexpr char16_t notice[] = u"Catalogue database \u2022 Version 32";
inline constexpr char16_t webAddress[] = u"https://www.example.org/scrivet/";
inline constexpr char16_t emailAddress[] = u"scrivet@example.org";
} // namespace Maker

// A text that opens something when clicked (or, having the focus, on Space
// or Enter): the About window's web and e-mail texts. Shows a hand cursor.
class LinkText : public QLabel
{
    Q_OBJECT
public:
    explicit LinkText(const QString &text, QWidget *parent = nullptr);

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// What the splash and About windows of both programs share: the program's
// picture, the notice line, the web text and (unless left out) the e-mail
// text, and a timer that closes the window when it runs out. A window opened
// for the first time (no saved position) opens in the middle of the MDI
// area.
class APPKIT_EXPORT SplashBase : public ProcedureWindow
{
    Q_OBJECT
public:
    // The time after which the window closes by itself, in milliseconds.
    int timeout() const { return m_timeout; }
    // Takes effect when the window opens.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    QLabel *picture() const { return m_picture; }
    QLabel *noticeText() const { return m_notice; }
    QLabel *webText() const { return m_web; }
    QLabel *emailText() const { return m_email; } // null when left out

protected:
    // `programName` is drawn on the picture; `links`: the web and e-mail
    // texts are LinkTexts.
    SplashBase(const QString &procedureName, const QString &programName, int timeout, bool links, bool email = true);
    int init() override;
    void showEvent(QShowEvent *event) override;
    // The window's layout: the subclass adds its controls below the texts.
    QVBoxLayout *layout() const { return m_layout; }

private:
    int m_timeout;
    bool m_placed = false;
    QTimer *m_timer = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_web = nullptr;
    QLabel *m_email = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

// The splash window a frame shows while it opens (procedure "SplashWindow"):
// no title bar; closes after five seconds, or at once on a left, right or
// double click anywhere in it.
class APPKIT_EXPORT SplashScreenBase : public SplashBase
{
    Q_OBJECT
protected:
    explicit SplashScreenBase(const QString &programName);
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// The About window (procedure "SplashWindow2"): closes with "Close"
// (ResponseCancelled) or by itself after half a minute; clicking the web
// text opens the maker's web page, the e-mail text (when shown) a new
// message to the maker.
class APPKIT_EXPORT AboutBase : public SplashBase
{
    Q_OBJECT
public:
    QPushButton *closeButton() const { return m_close; }

protected:
    AboutBase(const QString &programName, bool email);

private:
    QPushButton *m_close = nullptr;
};
