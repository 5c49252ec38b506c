#pragma once
// The application object: owns the window system's application, the forms and the message
// loop, and is the one place where an exception leaving an event handler ends up.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kzmv {

class TForm;

class TApplication {
public:
    // Shows `title` and `message` to the user; the default is a modal message box.
    using TExceptionReporter = std::function<void(const std::string& title, const std::string& message)>;

    // One application per process. `title` names the program: the title of the error boxes and
    // the instance part of the forms' window class.
    explicit TApplication(std::string title);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Why no window can be shown here, or empty when one can. The window system's own failure
    // to start would end the process, so a program asks this before making its application.
    // Here: Qt must draw through X11 (its platform "xcb", which the application picks unless
    // QT_QPA_PLATFORM names another) on an X display that opens.
    static std::string WindowSystemProblem();

    // The running application; asserts that one exists.
    static TApplication& Instance();
    const std::string& Title() const { return title_; }

    // Makes a form with `args`, then runs its OnCreate hook (guarded). The first form made is
    // the main form. The application owns its forms.
    template <class Form, class... Args>
    Form& CreateForm(Args&&... args) {
        auto form = std::make_unique<Form>(std::forward<Args>(args)...);
        Form& created = *form;
        AdoptForm(std::move(form));
        return created;
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and runs the message loop until the main form is closed.
    void Run();
    // Ends the message loop at the next opportunity.
    void Terminate();
    // Lets the message queue run once: handles what is waiting at the call, without waiting for
    // more. What the handlers post meanwhile waits for the next run, so the call returns even
    // while a callback keeps posting itself (the frame clock does).
    void ProcessMessages();
    // Runs `callback` later, from the message loop, guarded.
    void Post(std::function<void()> callback);

    // Runs `handler`; an exception leaving it is reported through HandleException and goes no
    // further, so the message loop carries on. State changed before the failure stays.
    // Every event the layer dispatches goes through here.
    static void Guard(const std::function<void()>& handler) noexcept;
    // Shows the exception's message to the user and returns.
    void HandleException(const std::exception& error);
    // Replaces the message box (tests); an empty reporter brings the message box back.
    void SetExceptionReporter(TExceptionReporter reporter);

private:
    void AdoptForm(std::unique_ptr<TForm> form);
    // The window system's modal message box, titled with the application's title.
    void ShowErrorBox(const std::string& message);

    static TApplication* instance_;  // the running application, set by the window system's part
    struct NativeState;
    std::string title_;
    std::unique_ptr<NativeState> native_;  // declared before the forms: they go first
    std::vector<std::unique_ptr<TForm>> forms_;
    TExceptionReporter reporter_;
};

}  // namespace kzmv
