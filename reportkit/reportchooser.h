#pragma once

// The custom-reports chooser: the report definitions of one view class in
// name order, the highlighted one's columns and sort order, and the buttons
// that create, copy, modify, rename, delete and select definitions. Select
// leaves the chosen definition's layout in a shared outcome that URBROWSE
// hands to the caller once the window has ended.

#include "framework/procedurewindow.h"
#include "rwstate.h"

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace ReportKit {

struct ChooserOutcome
{
    qint32 sysId = 0; // the chosen definition; 0: none
    ReportLayout layout;
};

class CustomReportsWindow : public ProcedureWindow
{
public:
    CustomReportsWindow(const ReportFieldLists &lists, const QString &viewClass,
                        std::shared_ptr<ChooserOutcome> outcome);

    // The definitions listed, in list order.
    const QList<RwRecord> &rows() const { return m_rows; }

protected:
    int init() override;
    int shutdown() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int currentRow() const;
    // Reads the class's definitions again and highlights the row of
    // `rowId`, or the row at `index`, or (keepRowId 0 and index -1) the first
    // definition whose name is not less than the record buffer's.
    bool reload(qint64 rowId, int index);
    void highlight();
    // Re-reads the highlighted definition into the record buffer; false
    // when there is none or it cannot be read.
    bool loadCurrent();
    void runForm(int request);
    void runWizard();
    void newDefinition();
    void copyDefinition();
    void modifyDefinition();
    void select();
    void typeAhead(QChar c);

    ReportFieldLists m_lists;
    QString m_filterClass; // the view class, as the list filters by it
    std::shared_ptr<ChooserOutcome> m_outcome;
    QList<RwRecord> m_rows;
    bool m_fileOpen = false;
    ReportLayout m_layout;        // what New and Modify lay out
    bool m_layoutPending = false; // New: the wizard follows a completed form

    QTreeWidget *m_list = nullptr;
    QLabel *m_columnsText = nullptr;
    QLabel *m_sortText = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace ReportKit
