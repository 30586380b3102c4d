#pragma once

#include <QList>
#include <QString>

// The captions, messages and fonts that the main program hands to the query
// wizard library at start-up: one text per display-text id of the library.
// In message texts a "|" starts a new line.
struct QueryWizardText
{
    int id;
    QString text;
};

// The 124 texts in id order.
const QList<QueryWizardText> &queryWizardTexts();

// Hands every text of queryWizardTexts() to the query wizard library, one
// call per id.
void SetQueryWizardTexts();
