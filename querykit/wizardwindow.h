#pragma once

// The query wizard's window: five pages (field, operation, value, the
// conditions so far, manual entry) with Back, Next, Finish, Cancel and
// Manual. It works on the current query of the store (QueryStore::query();
// number 0 for a new query) and leaves its outcome in a shared WizardOutcome,
// which the caller reads after the window has ended.

#include "conditionrows.h"
#include "framework/procedurewindow.h"
#include "querykit.h"

#include <memory>

class PictureEntry;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QToolButton;

// What the wizard window leaves for its caller.
struct WizardOutcome
{
    bool completed = false; // Finish succeeded
    QString workQuery;      // the query built or typed
};

class QueryWizardWindow : public ProcedureWindow
{
public:
    enum Page { FieldPage = 1, OperationPage, ValuePage, ConditionPage, ManualPage };

    // `workQuery`: the saved query's text (manual queries) or blank.
    QueryWizardWindow(const KVQW_FIELDSQUEUE &fields, const QString &className, const KvqwWizardOptions &options,
                      const QString &workQuery, std::shared_ptr<WizardOutcome> outcome);

    int currentPage() const { return m_page; }
    const ConditionRows &rows() const { return m_rows; }

protected:
    int init() override;

private:
    QWidget *buildFieldPage();
    QWidget *buildOperationPage();
    QWidget *buildValuePage();
    QWidget *buildConditionPage();
    QWidget *buildManualPage();
    void applyTexts();

    const KVQW_FIELDSQUEUE_ENTRY *currentField() const;
    int chosenRow(QTreeWidget *list) const;
    void selectRow(QTreeWidget *list, int row);

    void showPage();
    void gotoFieldPage();
    void next();
    void back();
    void chooseCompareTo(int compareTo);
    void showValueControls();
    void lookup();
    void fillConditionList(int selectRow);
    void addConjunction(const QString &conjunction);
    void changeConditionRow();
    void deleteConditionRow();
    void enterManualPage();
    void insertFieldName();
    void cancel();
    void finishWizard();
    bool queryEvaluates(const QString &text) const;
    bool storeRow();

    KVQW_FIELDSQUEUE m_fields;
    QString m_className;
    KvqwWizardOptions m_options;
    std::shared_ptr<WizardOutcome> m_outcome;

    QString m_workQuery;
    int m_page = FieldPage;
    int m_rowMode = RowMode::Add;
    int m_changedRow = -1;
    ConditionRows m_rows;
    QueryInputs m_query;
    bool m_treatAsEntry = false; // a drop-list field shown as an entry (operations 3-10)

    QLabel *m_heading = nullptr;
    QLabel *m_picture = nullptr;
    QStackedWidget *m_pages = nullptr;
    QTreeWidget *m_fieldList = nullptr;
    QLabel *m_opField = nullptr;
    QTreeWidget *m_opList = nullptr;
    QLabel *m_valueHeading = nullptr;
    QButtonGroup *m_compareGroup = nullptr;
    PictureEntry *m_entry = nullptr;
    QToolButton *m_lookupButton = nullptr;
    QTreeWidget *m_valueList = nullptr;
    QCheckBox *m_valueCheck = nullptr;
    QCheckBox *m_matchCheck = nullptr;
    QLabel *m_matchLine = nullptr;
    QTreeWidget *m_conditionList = nullptr;
    QPlainTextEdit *m_manualText = nullptr;
    QTreeWidget *m_manualFields = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_manual = nullptr;
    QPushButton *m_and = nullptr;
    QPushButton *m_or = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QList<QLabel *> m_titles; // labels by display-text id order of their pages
};
