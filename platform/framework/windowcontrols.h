#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A push button with its caption and tool tip; the tip is also the text
// the frame's status bar shows while the mouse is over the button.
QPushButton *makeButton(const QString &text, const QString &tip = QString(), QWidget *parent = nullptr);
