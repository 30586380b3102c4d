#include "helpwindow.h"

#include "shell.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QPointer<HelpWindow> g_window;

QString pageTitle(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const auto m = title.match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1).trimmed() : QFileInfo(path).baseName();
}

QString displayKeyword(const QString &keyword)
{
    QString k = keyword.trimmed();
    if (k.startsWith(u'~'))
        k.remove(0, 1);
    return k;
}

} // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Help"));
    resize(640, 520);

    m_browser = new QTextBrowser(this);
    m_browser->setAccessibleName(tr("Help page"));
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::linkClicked);

    auto *contents = new QPushButton(tr("&Contents"), this);
    auto *index = new QPushButton(tr("&Index"), this);
    auto *back = new QPushButton(tr("&Back"), this);
    auto *forward = new QPushButton(tr("&Forward"), this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { showPage(QStringLiteral("~Contents")); });
    connect(index, &QPushButton::clicked, this, &HelpWindow::showIndexPage);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        setWindowTitle(tr("Help") + QStringLiteral(" - ") + m_browser->documentTitle());
    });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {contents, index, back, forward}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
}

HelpWindow *HelpWindow::current() { return g_window; }

HelpWindow *HelpWindow::openWindow()
{
    if (!g_window)
        g_window = new HelpWindow;
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

HelpWindow *HelpWindow::showKeyword(const QString &keyword)
{
    HelpWindow *w = openWindow();
    w->showPage(keyword);
    return w;
}

HelpWindow *HelpWindow::showIndex()
{
    HelpWindow *w = openWindow();
    w->showIndexPage();
    return w;
}

QString HelpWindow::pageName(const QString &keyword)
{
    QString name = displayKeyword(keyword).toLower();
    if (name.isEmpty())
        name = QStringLiteral("contents");
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            c = u'_';
    return name;
}

QString HelpWindow::pagePath(const QString &keyword)
{
    const QString path = QStringLiteral(":/help/%1.html").arg(pageName(keyword));
    return QFile::exists(path) ? path : QString();
}

void HelpWindow::showPage(const QString &keyword)
{
    m_keyword = keyword;
    const QString path = pagePath(keyword);
    if (!path.isEmpty()) {
        m_browser->setSource(QUrl(QStringLiteral("qrc") + path));
        return;
    }
    const QString shown = displayKeyword(keyword).toHtmlEscaped();
    m_browser->setHtml(QStringLiteral("<html><head><title>%1</title></head><body>"
                                      "<h2>%1</h2><p>No help is available for %2</p></body></html>")
                           .arg(tr("No Help"), shown));
    setWindowTitle(tr("Help"));
}

void HelpWindow::showIndexPage()
{
    m_keyword.clear();
    QStringList rows;
    QDir dir(QStringLiteral(":/help"));
    QList<QPair<QString, QString>> pages;
    for (const QString &file : dir.entryList({QStringLiteral("*.html")}, QDir::Files))
        pages.append({pageTitle(dir.filePath(file)), file});
    std::sort(pages.begin(), pages.end(),
              [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
    for (const auto &p : pages)
        rows << QStringLiteral("<li><a href=\"qrc:/help/%1\">%2</a></li>").arg(p.second, p.first.toHtmlEscaped());
    m_browser->setHtml(QStringLiteral("<html><head><title>%1</title></head><body><h2>%1</h2><ul>%2</ul></body></html>")
                           .arg(tr("Help Topics"), rows.join(QString())));
    setWindowTitle(tr("Help - Help Topics"));
}

void HelpWindow::linkClicked(const QUrl &url)
{
    if (url.isRelative()) {
        m_browser->setSource(m_browser->source().resolved(url));
        return;
    }
    if (url.scheme() == u"qrc") {
        m_browser->setSource(url);
        return;
    }
    OpenLinkWithShell(this, url.toString());
}
