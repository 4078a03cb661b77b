#pragma once

#include <QString>

namespace qz {

// Shared operations of the application data module that every window uses.

// An information box with the caption "信息" and one OK button.
void ShowInfo(const QString &text);

// The platform's plain message box: the application title as caption, no
// icon, one OK button.
void ShowPlainMessage(const QString &text);

// This computer's network name; "Unkown" when it cannot be had.
QString GetComputerNameText();

} // namespace qz
