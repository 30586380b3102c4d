#pragma once

// The small form through which every report definition is added, renamed or
// deleted. It edits only the name of the definition in the library's record
// buffer, which its caller has prepared: a cleared record with its view class
// for a new definition, the source for a copy, the stored definition for a
// rename or a delete. The request comes in rwState().RwRequest (insert,
// change, delete); the form's response is its window response and is also
// left in rwState().RwResponse.
//
// An insert adds the record under a new identifier as the form starts and
// deletes it again when the form ends without completing. A delete asks
// "Confirm Delete" and ends without showing the window.

#include "framework/procedurewindow.h"
#include "rwstate.h"

class QLabel;
class QLineEdit;

// Registers the help pages of the library's windows (once; every window's
// constructor calls it, so the pages are there however the library is linked).
void initReportKitHelp();

namespace ReportKit {

class ReportEntryForm : public ProcedureWindow
{
public:
    ReportEntryForm();

protected:
    int init() override;
    bool queryClose(CloseReason reason) override;
    int shutdown() override;

private:
    int deleteDefinition();
    void accept();
    bool writeInsert();
    // Ends the form's use of the file and hands its response over.
    void release();

    int m_request = 0;      // the request worked on
    int m_startRequest = 0; // the request the form was started with
    int m_formResponse = ResponseCancelled;
    bool m_added = false; // an insert's record is in the file
    bool m_fileOpen = false;
    RwRecord m_saved; // the record as it started (blank after OK)
    QLabel *m_prompt = nullptr;
    QLineEdit *m_entry = nullptr;
};

} // namespace ReportKit
