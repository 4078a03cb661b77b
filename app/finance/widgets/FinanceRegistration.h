#pragma once

namespace qz {

// Registers the finance and statistics windows with the form factory.
void RegisterFinanceWindows();

} // namespace qz
