#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

// The program's help: HTML pages, one per help keyword, shown in one help
// window beside the program's windows (opened on first use, raised and
// re-pointed afterwards).
//
// A keyword's page is the resource ":/help/<name>.html", where <name> is
// the keyword without its leading "~", in lower case, with every character
// other than a letter, digit or "_" made "_" ("~Calculator_with_tape" ->
// "calculator_with_tape.html"). Any library may add pages under the
// resource prefix "/help". A keyword without a page shows "No help is
// available for <keyword>".
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    static HelpWindow *showKeyword(const QString &keyword);
    // Every page, by title (the "Search for Help On..." command).
    static HelpWindow *showIndex();
    // The open help window, or null.
    static HelpWindow *current();

    // The resource path of `keyword`'s page; blank when it has none.
    static QString pagePath(const QString &keyword);
    // The page's file name stem for `keyword` ("~Contents" -> "contents").
    static QString pageName(const QString &keyword);

    const QString &keyword() const { return m_keyword; }
    QTextBrowser *browser() const { return m_browser; }

private:
    HelpWindow();
    static HelpWindow *openWindow();
    void showPage(const QString &keyword);
    void showIndexPage();
    void linkClicked(const QUrl &url);

    QString m_keyword;
    QTextBrowser *m_browser = nullptr;
};
