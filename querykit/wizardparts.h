#pragma once

// Pieces shared by the two sources of the query wizard's window: the ids of
// its display texts and its list helpers.

#include <QString>
#include <QStringList>

class QTreeWidget;

namespace WizardText {
enum : int {
    HelpKeyword = 100,
    AndButton = 101,
    BackButton = 104,
    CancelButton = 107,
    ChangeButton = 110,
    DeleteButton = 113,
    FinishButton = 116,
    ManualButton = 119,
    NextButton = 122,
    OrButton = 125,
    ConstantChoice = 151,
    ExpressionChoice = 152,
    OtherFieldChoice = 153,
    ConditionHeading = 154,
    ConditionLine1 = 155,
    ConditionLine2 = 156,
    ValueLine = 157,
    FieldTitle = 158,
    FieldHeading = 159,
    ManualTitle = 160,
    NewQueryCaption = 163,
    OperationTitle = 164,
    OperationHeading = 165,
    FieldLine = 166,
    OptionHeading = 167,
    OperationLine = 168,
    ValueTitle = 169,
    SidePicture = 170,
    Heading = 171,
    ButtonFace = 71,
    ButtonSize = 72,
    TextFace = 73,
    TextSize = 74,
    ListFace = 75,
    ListSize = 76,
};
} // namespace WizardText

// A one-column list without tree decoration, named for screen readers.
QTreeWidget *makeList(const QString &accessibleName);
// Sets the list's columns and their headings.
void setHeading(QTreeWidget *list, const QStringList &headings);
// Replaces the list's rows by `rows` (one column).
void fillList(QTreeWidget *list, const QStringList &rows);
