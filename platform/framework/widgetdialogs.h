#pragma once

#include "framework/framework_export.h"

#include "dialogservice.h"

// The real dialog service: message boxes, file dialogs, the printer dialog
// and the kits' calendar and calculator windows, each created on the heap,
// run modally, guarded against being deleted while it runs, and parented to
// the asking window's top-level window (never to an MDI subwindow, which the
// window framework may disable). After each dialog the parent window is
// activated again.
class FRAMEWORK_EXPORT WidgetDialogs : public DialogService
{
protected:
    MessageAnswer askMessage(const MessageRequest &request) override;
    QString askFile(const FileRequest &request) override;
    QString askCalendar(const CalendarRequest &request) override;
    QString askCalculator(const CalculatorRequest &request) override;
    bool askPrintSetup(QPrinter *printer, QWidget *asker) override;
    QColor askColor(const ColorRequest &request) override;
};
