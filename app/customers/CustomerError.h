#pragma once

#include "app/shell/RuleRefusal.h"

namespace qz {

// A refusal of a customer, vehicle or inspection rule. `message()` is the
// text the window shows as it is; the rules never show it themselves.
class CustomerError : public RuleRefusal {
public:
    using RuleRefusal::RuleRefusal;
};

} // namespace qz
