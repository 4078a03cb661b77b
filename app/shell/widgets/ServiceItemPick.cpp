/*
 * Keeps one replaceable picker function for the whole program and forwards calls to it.
 */
#include "app/shell/widgets/ServiceItemPick.h"

namespace qz {

namespace {

// A local static is built on first use, so it exists however early the picker is installed.
ServiceItemPicker &installedPicker()
{
    static ServiceItemPicker picker;
    return picker;
}

} // namespace

void SetServiceItemPicker(ServiceItemPicker picker)
{
    installedPicker() = std::move(picker);
}

bool HasServiceItemPicker()
{
    return static_cast<bool>(installedPicker());
}

void PickServiceItems(TDataSet *lineTable, const QString &text, QWidget *owner)
{
    if (const ServiceItemPicker &picker = installedPicker())
        picker(lineTable, text, owner);
}

} // namespace qz
