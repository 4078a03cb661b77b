#pragma once

#include "app/shell/RuleRefusal.h"

namespace qz {

// A refusal of a master-data rule (categories, materials, warehouses,
// suppliers, tools). `message()` is the text the window shows as it is; the rules
// never show it themselves.
class MasterError : public RuleRefusal {
public:
    using RuleRefusal::RuleRefusal;
};

} // namespace qz
