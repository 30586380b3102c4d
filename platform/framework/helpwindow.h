#pragma once

#include "framework/framework_export.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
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
//
// The contents page ("~Contents") lists every page by area (helpArea());
// the search field beside the page finds the pages that hold all the words
// typed. Opened while a modal dialog is up (F1 in the calculator), the
// window belongs to that dialog until it closes, so that it can be read and
// used meanwhile.
class FRAMEWORK_EXPORT HelpWindow : public QWidget
{
    Q_OBJECT
public:
    static HelpWindow *showKeyword(const QString &keyword);
    // Every page, by title, with the search field ready for words (the
    // "Search for Help On..." command).
    static HelpWindow *showIndex();
    // The open help window, or null.
    static HelpWindow *current();

    // The resource path of `keyword`'s page; blank when it has none.
    static QString pagePath(const QString &keyword);
    // The page's file name stem for `keyword` ("~Contents" -> "contents").
    static QString pageName(const QString &keyword);
    // The area a page is listed under in the contents: its
    // <meta name="area" content="..."> when it has one, else by its name:
    // "Windows", "Reports", "Maintenance", "Kits" or "Using Help".
    static QString helpArea(const QString &pageName, const QString &html = QString());
    // The page names (stems) that hold every word of `words` (a word matches
    // the start of a word of the page's title or text; case is ignored),
    // by title. No words: none.
    static QStringList searchPages(const QString &words);

    const QString &keyword() const { return m_keyword; }
    QTextBrowser *browser() const { return m_browser; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *topicList() const { return m_topics; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HelpWindow();
    static HelpWindow *openWindow();
    void showPage(const QString &keyword);
    void showIndexPage();
    void linkClicked(const QUrl &url);
    void search();
    // Makes the window belong to `modal` (or to nobody), keeping its place.
    void belongTo(QWidget *modal);

    QString m_keyword;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_topics = nullptr;
    QLabel *m_found = nullptr;
};
