#include "querybar.h"

#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browsewindow.h"
#include "framework/dialogservice.h"
#include "framework/drawnicons.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "framework/windowhost.h"
#include "runtime/fileaccess.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

const QString filterStatusKey = QStringLiteral("QwFilterStatus");
const QString queryFilter = QStringLiteral("6 Query");

QToolButton *smallButton(const QString &name, const QIcon &icon)
{
    auto *b = new QToolButton;
    b->setIcon(icon);
    b->setAccessibleName(name);
    b->setToolTip(name);
    return b;
}

} // namespace

QueryBar::QueryBar(BrowseWindow *window, const Setup &setup)
    : QObject(window)
    , m_window(window)
    , m_setup(setup)
{
    QStyle *style = window->style();
    m_query = makeButton(QStringLiteral("&Query"), QStringLiteral("Query (Filter the Browse)"));
    m_reset = makeButton(QStringLiteral("&Reset"), QStringLiteral("Reset the Query"));
    m_nav[0] = smallButton(QStringLiteral("First"), style->standardIcon(QStyle::SP_MediaSkipBackward));
    m_nav[1] = smallButton(QStringLiteral("Previous"), style->standardIcon(QStyle::SP_MediaSeekBackward));
    m_nav[2] = smallButton(QStringLiteral("Next"), style->standardIcon(QStyle::SP_MediaSeekForward));
    m_nav[3] = smallButton(QStringLiteral("Last"), style->standardIcon(QStyle::SP_MediaSkipForward));
    m_toggle = smallButton(QStringLiteral("Filter Mode"), drawnIcon(u"QWFLTOGL.ICO"));
    m_toggle->setCheckable(true);

    connect(m_query, &QPushButton::clicked, this, &QueryBar::runQuery);
    connect(m_reset, &QPushButton::clicked, this, &QueryBar::resetQuery);
    for (int i = 0; i < 4; ++i)
        connect(m_nav[i], &QToolButton::clicked, this, [this, i] { navigate(i + 1); });
    connect(m_toggle, &QToolButton::toggled, this, &QueryBar::toggleFilter);
}

QueryBar::~QueryBar() = default;

void QueryBar::setDescriptionDisplay(ValueLabel *display) { m_descDisplay = display; }

void QueryBar::initFields()
{
    m_queryFields.clear();
    if (m_queryError != 0)
        return;
    KV_ADDFIELDSQUEUEDATA(m_queryFields, m_queryError, m_setup.queryFields());
    if (m_queryError != 0)
        showMessage(QStringLiteral("Query Wizard Error# %1").arg(m_queryError),
                    QStringLiteral("An error has prevented the Query Wizard from initializing."),
                    MessageIcon::Exclamation, m_window);
    KV_INITFIELDSQUEUE(m_queryFields, m_setup.queryClass);
}

void QueryBar::init()
{
    // A browse always opens without a query, in the mode it was left in.
    m_queryText.clear();
    m_queryDesc.clear();
    WindowHost *host = m_window->host();
    m_filterMode = host && host->iniFile().number(m_setup.section, filterStatusKey, 0) == 1;
    {
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(m_filterMode);
    }
    syncQueryControls();
    if (m_queryError != 0)
        m_query->setEnabled(false);
    m_reset->setEnabled(false);
}

void QueryBar::save()
{
    // Remembered choices only: an INI file that cannot be written leaves the defaults next time.
    if (WindowHost *host = m_window->host())
        (void)host->iniFile().setNumber(m_setup.section, filterStatusKey, m_filterMode ? 1 : 0);
}

void QueryBar::syncQueryControls()
{
    const bool navDisabled = m_queryText.isEmpty() || m_filterMode;
    for (QToolButton *b : m_nav)
        b->setEnabled(!navDisabled && !m_navigating);
    if (m_descDisplay)
        m_descDisplay->setText(m_queryDesc);
}

void QueryBar::applyQueryFilter()
{
    m_window->list()->filters().setFilter(queryFilter, filterText());
    m_window->list()->applyFilter();
}

void QueryBar::runQuery()
{
    WindowHost *host = m_window->host();
    if (!host || m_window->callee() || m_navigating)
        return;
    KvqwWizardOptions options;
    options.AllowJoin = true;
    options.names = m_window->list()->filterNames();
    QPointer<QueryBar> self(this);
    KV_QWIZARD(*host, m_window, m_queryFields, m_setup.queryClass, m_queryText, m_queryDesc, options,
               [self](const KvqwWizardResult &r) {
                   if (!self || r.response == 0)
                       return; // cancelled: query, description and list stay
                   self->m_queryText = r.query;
                   self->m_queryDesc = r.description;
                   self->syncQueryControls();
                   self->m_reset->setEnabled(true);
                   if (self->m_filterMode)
                       self->applyQueryFilter();
                   else
                       self->navigate(1);
               });
}

void QueryBar::resetQuery()
{
    m_reset->setEnabled(false);
    m_queryText.clear();
    m_queryDesc.clear();
    syncQueryControls();
    applyQueryFilter();
}

void QueryBar::toggleFilter(bool on)
{
    m_filterMode = on;
    syncQueryControls();
    if (!m_queryText.isEmpty())
        applyQueryFilter();
}

void QueryBar::navigate(int direction)
{
    WindowHost *host = m_window->host();
    if (!host || m_queryText.isEmpty() || m_navigating || m_window->callee())
        return;
    BrowseList *l = m_window->list();
    // The navigation reads the list's view: its order, its locator and its
    // other named filters (a pick list's fixed filter), without the query.
    m_navView = std::make_unique<StoreCursor>(m_setup.file->table(), l->key());
    if (BrowseLocator *loc = l->locator(); loc && loc->narrows())
        m_navView->setPrefix(loc->text());
    FilterSet others = l->filters();
    others.clearFilter(queryFilter);
    m_navFilter = others.compile(l->filterNames());
    if (!m_navFilter.isEmpty())
        m_navView->setFilter(m_navFilter.predicate());
    m_navNames = l->filterNames(); // the file's fields in slot 0, and the window's own names
    m_navBuffer = Record(m_setup.file->def());
    const Record current = l->currentRecord();
    const StorePosition from = current.isNull() ? StorePosition() : m_navView->positionOf(current);

    m_navigating = true;
    syncQueryControls();
    QPointer<QueryBar> self(this);
    KV_QWNAVIGATE(*host, m_window, *m_navView, m_navBuffer, from, m_queryText, quint8(direction), m_navNames,
                  [self](quint8 found, const StorePosition &) {
                      if (!self)
                          return;
                      self->m_navigating = false;
                      if (found)
                          self->m_window->list()->resetAround(self->m_navBuffer);
                      else
                          self->m_window->list()->refresh();
                      self->syncQueryControls();
                  });
}
