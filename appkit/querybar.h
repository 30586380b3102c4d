#pragma once

#include "appkit/appkit_export.h"

#include "querykit/querykit.h"
#include "runtime/expression.h"
#include "runtime/filterset.h"
#include "runtime/record.h"
#include "runtime/storecursor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class BrowseWindow;
class FileAccess;
class ValueLabel;
class QPushButton;
class QToolButton;

// The query bar of a browse of either program: Query opens the query wizard
// on the browse's field list, Reset drops the query, the filter toggle
// chooses between filter mode (the list shows only the records that meet the
// query, as its named filter "6 Query") and navigation mode (the list stays
// whole and the four navigation buttons step to the first, previous, next or
// last record that meets it). The mode is kept in the browse's INI section
// as "QwFilterStatus"; the query itself is not kept.
//
// The browse owns the bar (it is the bar's parent), lays out its buttons and
// calls init() from its own init() and save() from its shutdown().
class APPKIT_EXPORT QueryBar : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        QString section;                 // the browse's INI section (its procedure name)
        QString queryClass;              // "Products", "Vendors", "Customers"
        const QString &(*queryFields)(); // the class's field-definition string
        FileAccess *file = nullptr;      // the browsed file
    };

    QueryBar(BrowseWindow *window, const Setup &setup);
    ~QueryBar() override;

    QPushButton *queryButton() const { return m_query; }
    QPushButton *resetButton() const { return m_reset; }
    // 0 first, 1 previous, 2 next, 3 last.
    QToolButton *navigationButton(int i) const { return m_nav[i]; }
    QToolButton *filterToggle() const { return m_toggle; }
    // Where the query's description is shown (set by the browse; may be null).
    void setDescriptionDisplay(ValueLabel *display);

    // At the browse's opening, before its list is read: the field list
    // handed to the query library (a faulty list is reported and Query is
    // then disabled).
    void initFields();
    // Once its list is read: no query, the mode it was left in.
    void init();
    // At the browse's closing: the mode goes to "QwFilterStatus".
    void save();

    const QString &queryText() const { return m_queryText; }
    const QString &queryDesc() const { return m_queryDesc; }
    bool filterMode() const { return m_filterMode; }
    // The query as the list's "6 Query" filter has it: the query in filter
    // mode, blank in navigation mode.
    QString filterText() const { return m_filterMode ? m_queryText : QString(); }

private:
    void syncQueryControls();
    void applyQueryFilter();
    void runQuery();
    void resetQuery();
    void navigate(int direction);
    void toggleFilter(bool on);

    BrowseWindow *m_window;
    Setup m_setup;
    KVQW_FIELDSQUEUE m_queryFields;
    qint32 m_queryError = 0;
    QString m_queryText;
    QString m_queryDesc;
    bool m_filterMode = false;
    bool m_navigating = false;

    // The query navigation's own reading of the file (alive while it runs).
    std::unique_ptr<StoreCursor> m_navView;
    Record m_navBuffer;
    ExpressionNames m_navNames;
    ViewFilter m_navFilter;

    QPointer<ValueLabel> m_descDisplay;
    QPushButton *m_query, *m_reset;
    QToolButton *m_nav[4];
    QToolButton *m_toggle;
};
