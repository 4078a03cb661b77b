#pragma once

#include "platform/MessageService.h"

namespace qz {

// The program's message service: a modal Qt message box per request, or
// the request's own dialog when it brings one (present).
class MessageBoxService : public MessageService {
public:
    int show(const MessageRequest &request) override;
};

} // namespace qz
