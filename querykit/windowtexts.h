#pragma once

// Display texts applied to the controls of the library's windows.

class QAbstractButton;
class QWidget;

// Applies a button's three display texts (status-line message, tooltip,
// caption) starting at `firstId`, and names it for screen readers.
void applyButtonTexts(QAbstractButton *button, int firstId);

// Replaces the face and size of `widget`'s font with the texts `faceId` and
// `sizeId`; a blank face or a size of 0 keeps that part as designed.
void applyFontTexts(QWidget *widget, int faceId, int sizeId);
