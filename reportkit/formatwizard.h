#pragma once

// The format wizard's window: the Layout page (the available fields and the
// report's columns, with totals and averages), the Sort Order page (default,
// predefined or designed order) and the Grouping page (two break levels and
// suppressed detail rows). It works on its own copy of the caller's layout
// and leaves the result in a shared outcome that REPORTWIZARD hands to the
// caller once the window has ended.

#include "framework/fielddraglist.h"
#include "framework/procedurewindow.h"
#include "reportkit.h"

#include <QTreeWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace ReportKit {

struct FormatWizardOutcome
{
    qint32 result = ReportWizardCancelled;
    ReportLayout layout;
};

class FormatReportWindow : public ProcedureWindow
{
public:
    enum Tab { LayoutTab = 0, SortTab = 1, GroupingTab = 2 };

    FormatReportWindow(const ReportFieldLists &lists, quint8 applyMode, qint32 reportId, const QString &viewClass,
                       const ReportLayout &layout, std::shared_ptr<FormatWizardOutcome> outcome);

    const RptFieldQueue &available() const { return m_available; }
    const ReportLayout &layout() const { return m_layout; }
    QChar sortOption() const { return m_sortOption; }

protected:
    int init() override;
    int shutdown() override;

private:
    QWidget *buildLayoutTab();
    QWidget *buildSortTab();
    QWidget *buildGroupingTab();

    int currentColumn() const;
    int currentAvailable() const;
    void fillLists(int availableRow, int columnRow);
    void refreshLayout();
    void add();
    void remove();
    void move(int step);
    void setAverage(bool on);
    void setTotal(bool on);
    void dropFrom(FieldDragList *source, const QPoint &globalPos);

    void tabChanged(int tab);
    void decideSortOption();
    void chooseSortOption(QChar option);
    void choosePredefined(int index);
    void defineSortOrder();
    void refreshSortDisplay();
    void groupingAvailability();
    void showBreaks();
    void breakCheckChanged();
    void suppressRule();
    void back();
    void next();

    // The sort order chosen on the Sort Order page.
    QString chosenSortOrder() const;
    // The columns as a definition stores them (break fields of suppressed
    // details put in front when they are not columns), and the columns with
    // the break levels marked.
    RptFieldQueue storedColumns();
    RptFieldQueue markedColumns(const QString &sortOrder, const RptFieldQueue &columns) const;

    void acceptLayout();
    void cancelLayout();
    void saveDefinition(bool asNew);

    RptFieldQueue m_available; // by DESC, without the columns
    SortFieldQueue m_sortFields;
    SortOrderQueue m_sortOrders;
    bool m_withSort = true;
    quint8 m_applyMode = 0;
    qint32 m_reportId = 0;
    QString m_viewClass;
    ReportLayout m_layout;
    QString m_sortOrderAtOpen;
    QChar m_sortOption = u' ';
    QString m_breakTitle[2];
    int m_sortCount = 0;
    int m_dropAt = -1; // the row a drop inserts at
    bool m_syncing = false;
    bool m_fileOpen = false;
    std::shared_ptr<FormatWizardOutcome> m_outcome;

    QTabWidget *m_tabs = nullptr;
    FieldDragList *m_availableList = nullptr;
    FieldDragList *m_columnList = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QToolButton *m_down = nullptr;
    QToolButton *m_up = nullptr;
    QCheckBox *m_average = nullptr;
    QCheckBox *m_total = nullptr;
    QRadioButton *m_optionDefault = nullptr;
    QRadioButton *m_optionPredefined = nullptr;
    QRadioButton *m_optionCustom = nullptr;
    QLabel *m_predefinedPrompt = nullptr;
    QComboBox *m_predefined = nullptr;
    QPushButton *m_define = nullptr;
    QGroupBox *m_sortBox = nullptr;
    QLabel *m_sortDisplay = nullptr;
    QCheckBox *m_suppress = nullptr;
    QGroupBox *m_level[2] = {};
    QLabel *m_levelTitle[2] = {};
    QCheckBox *m_page[2] = {};
    QCheckBox *m_head[2] = {};
    QCheckBox *m_foot[2] = {};
    QCheckBox *m_groupTotal[2] = {};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveAs = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace ReportKit
