#include "platform/forms/application.h"

#include <cstdio>

#include "core/exceptions.h"
#include "platform/forms/form.h"

// What the application does the same over every window system; qt/ and win32/ add the message
// loop, the message box and their own set-up.
namespace kzmv {

TApplication* TApplication::instance_ = nullptr;

TApplication& TApplication::Instance() {
    Assert(instance_ != nullptr);
    return *instance_;
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    TForm& adopted = *form;
    forms_.push_back(std::move(form));
    if (adopted.OnCreate) Guard(adopted.OnCreate);
}

void TApplication::Guard(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        try {
            if (instance_ != nullptr) {
                instance_->HandleException(error);
                return;
            }
        } catch (...) {
        }
        std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        // Only our own exception classes are expected; anything else is still kept from the
        // window system's code, which cannot pass exceptions on.
        try {
            if (instance_ != nullptr) instance_->HandleException(Exception("Unknown exception"));
        } catch (...) {
        }
    }
}

void TApplication::HandleException(const std::exception& error) {
    if (reporter_) {
        reporter_(title_, error.what());
        return;
    }
    ShowErrorBox(error.what());
}

void TApplication::SetExceptionReporter(TExceptionReporter reporter) { reporter_ = std::move(reporter); }

}  // namespace kzmv
