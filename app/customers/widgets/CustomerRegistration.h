#pragma once

namespace qz {

// Registers the customer, vehicle and inspection windows with the
// application's form factory (the lists, the editors and the model picker
// that other modules open by class).
void RegisterCustomerWindows();

} // namespace qz
