#include "platform/forms/form.h"

#include "platform/forms/application.h"

// What a form does the same over every window system: its table of message handlers.
namespace kzmv {

void TForm::SetMessageHandler(int messageNumber, TMessageHandler handler) {
    if (handler) {
        messageHandlers_[messageNumber] = std::move(handler);
    } else {
        messageHandlers_.erase(messageNumber);
    }
}

void TForm::DispatchMessage(int messageNumber, std::int32_t param1, std::int32_t param2) {
    const auto found = messageHandlers_.find(messageNumber);
    if (found == messageHandlers_.end()) return;
    // A copy: the handler may replace itself.
    const TMessageHandler handler = found->second;
    TApplication::Guard([&] { handler(param1, param2); });
}

}  // namespace kzmv
