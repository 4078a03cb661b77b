#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qz {

class TDataSet;

// The service item picker, reached by windows that must not link the front
// office (the card windows): the front office installs its picker when it
// registers its windows, so the dependency points from the bills to the
// cards and never back.
using ServiceItemPicker = std::function<void(TDataSet *lineTable, const QString &text, QWidget *owner)>;

// Installs (or, with an empty function, removes) the picker.
void SetServiceItemPicker(ServiceItemPicker picker);
// Whether a picker is installed: a cell button without one stays inert.
bool HasServiceItemPicker();
// Shows the installed picker over `lineTable` with the search text; the
// chosen items are in the line table when it returns. Does nothing when
// no picker is installed.
void PickServiceItems(TDataSet *lineTable, const QString &text, QWidget *owner = nullptr);

} // namespace qz
