#pragma once

// The sort designer: up to four sort fields, each ascending or descending,
// and whether text fields are sorted without regard to case. Called by the
// format wizard's Sort Order page; it leaves the designed sort order in a
// shared outcome that the caller reads when the window has ended.
//
// Also the two readable forms of a sort order that the library's windows show.

#include "framework/procedurewindow.h"
#include "reportkit.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace ReportKit {

// A sort field's description: the DESC of its `sortFields` entry, or the
// field name when there is none.
QString sortFieldDescription(const QString &name, const SortFieldQueue &sortFields);

// The wizard's display of a sort order: the descriptions joined by ", ",
// a descending one between "<" and ">" ("Description, <Price 1>"). Blank for
// a blank sort order.
QString sortOrderDisplay(const QString &sortOrder, const SortFieldQueue &sortFields);

// The chooser's "Sort Order" text: as sortOrderDisplay() for the first four
// expressions; "Default sort order." for a blank sort order.
QString sortOrderSummary(const QString &sortOrder, const SortFieldQueue &sortFields);

struct SortDesignerOutcome
{
    bool accepted = false; // OK pressed
    QString sortOrder;     // the designed order (OK), else the one passed in
};

class SortDesignerWindow : public ProcedureWindow
{
public:
    static constexpr int Levels = 4;

    SortDesignerWindow(const SortFieldQueue &sortFields, const QString &sortOrder,
                       std::shared_ptr<SortDesignerOutcome> outcome);

    // The sort order the levels describe now.
    QString builtSortOrder() const;

private:
    void preset(const QString &sortOrder);
    // Levels after the first "(none)" are reset and disabled.
    void keepConsistent();
    void clearAll();
    void accept();

    SortFieldQueue m_fields; // by DESC
    std::shared_ptr<SortDesignerOutcome> m_outcome;
    QComboBox *m_field[Levels] = {};
    QRadioButton *m_ascending[Levels] = {};
    QRadioButton *m_descending[Levels] = {};
    QGroupBox *m_box[Levels] = {};
    QCheckBox *m_ignoreCase = nullptr;
};

} // namespace ReportKit
