#pragma once

#include "appkit/appkit_export.h"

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
APPKIT_EXPORT const QList<QueryWizardText> &queryWizardTexts();

// Hands every text of queryWizardTexts() to the query wizard library, one
// call per id.
APPKIT_EXPORT void SetQueryWizardTexts();
