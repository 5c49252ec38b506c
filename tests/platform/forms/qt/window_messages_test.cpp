// The form's window class as another program sees it, and window messages sent to the form
// the way the motor controller sends them.
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "tests/platform/forms/forms_test_support.h"
// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kzmv {
namespace {

using test::Reports;
using test::WaitUntil;

// Deleter for the unique_ptr, so the display connection closes when the Controller is destroyed.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A second connection to the display, as the controlling program has.
class Controller {
public:
    // XOpenDisplay(nullptr) takes the display from the DISPLAY environment variable and may return
    // null. SetUp asserts Connected before anything uses the connection.
    Controller() : display_(XOpenDisplay(nullptr)) {}
    bool Connected() const { return display_ != nullptr; }

    // Every window whose WM_CLASS class is `windowClass`, with its instance name.
    std::vector<std::pair<Window, std::string>> FindByClass(const std::string& windowClass) {
        std::vector<std::pair<Window, std::string>> found;
        // The search starts at the root window and covers the whole window tree.
        Walk(DefaultRootWindow(display_.get()), windowClass, found);
        return found;
    }

    void Send(Window window, const char* type, long number, long param1, long param2) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        // Passing False interns the atom, creating it if absent. The form is expected to match the
        // message by this type name.
        event.xclient.message_type = XInternAtom(display_.get(), type, False);
        // Format 32 carries the data as longs: number, then the two parameters.
        event.xclient.format = 32;
        event.xclient.data.l[0] = number;
        event.xclient.data.l[1] = param1;
        event.xclient.data.l[2] = param2;
        // With NoEventMask and no propagation, X delivers the event to the client that created the
        // window, which is the form's own connection.
        XSendEvent(display_.get(), window, False, NoEventMask, &event);
        // The flush sends the event at once instead of leaving it in Xlib's buffer while the test
        // waits for the handler.
        XFlush(display_.get());
    }

private:
    void Walk(Window window, const std::string& windowClass, std::vector<std::pair<Window, std::string>>& found) {
        XClassHint hint{};
        // XGetClassHint returns nonzero on success. The two strings it allocates are freed with
        // XFree whether or not they match, and a missing instance name is recorded as an empty
        // string.
        if (XGetClassHint(display_.get(), window, &hint) != 0) {
            if (hint.res_class != nullptr && windowClass == hint.res_class) {
                found.emplace_back(window, hint.res_name != nullptr ? hint.res_name : "");
            }
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // A failed query ends this branch. Children are visited depth-first, and their array is
        // freed after the recursion.
        if (XQueryTree(display_.get(), window, &root, &parent, &children, &count) == 0) return;
        for (unsigned i = 0; i < count; ++i) Walk(children[i], windowClass, found);
        XFree(children);
    }

    std::unique_ptr<Display, DisplayCloser> display_;
};

struct Received {
    int number;
    std::int32_t param1, param2;
    // The defaulted comparison lets EXPECT_EQ compare a whole received message with its expected
    // one.
    bool operator==(const Received&) const = default;
};

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connected());
        form_.SetCaption("FormKZMV507");
        // Both handlers are registered before Show, so no message can reach the window before they
        // exist.
        form_.SetMessageHandler(0x1401, [this](std::int32_t a, std::int32_t b) {
            received_.push_back({0x1401, a, b});
        });
        form_.SetMessageHandler(7, [this](std::int32_t a, std::int32_t b) { received_.push_back({7, a, b}); });
        form_.Show();
        // The window appears only after the window system maps it, hence the wait. Requiring
        // exactly one match makes setup fail if a window of the same class from another form still
        // exists.
        ASSERT_TRUE(WaitUntil([&] { return controller_.FindByClass("TFormKZMV507").size() == 1; }));
        window_ = controller_.FindByClass("TFormKZMV507").front().first;
    }

    Controller controller_;
    TForm form_{"TFormKZMV507"};
    std::vector<Received> received_;
    Window window_ = 0;
};

TEST_F(WindowMessages, WindowClassIsTheFormsClass) {
    const auto found = controller_.FindByClass("TFormKZMV507");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second, "kzmv507");
    // The same as the command-line tool reads it.
    const std::string command = "xprop -id " + std::to_string(window_) + " WM_CLASS";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    // The instance name comes before the class. The newline is expected because fgets keeps it.
    EXPECT_STREQ(line, "WM_CLASS(STRING) = \"kzmv507\", \"TFormKZMV507\"\n");
}

TEST_F(WindowMessages, ReachTheirHandlersWithSignedParameters) {
    struct Case {
        const char* name;
        long number, param1, param2;
    };
    const Case cases[] = {
        {"motor command", 0x1401, 2, 200},
        {"negative setting", 0x1401, 25, -200},
        {"extreme values", 0x1401, -2147483647L - 1, 2147483647L},
        {"another number", 7, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing each time means the wait sees only this case's message.
        received_.clear();
        controller_.Send(window_, "_WINDOW_MESSAGE", c.number, c.param1, c.param2);
        ASSERT_TRUE(WaitUntil([&] { return !received_.empty(); }));
        ASSERT_EQ(received_.size(), 1u);
        EXPECT_EQ(received_[0], (Received{int(c.number), std::int32_t(c.param1), std::int32_t(c.param2)}));
    }
}

TEST_F(WindowMessages, UnknownNumbersAndOtherTypesAreIgnored) {
    // Number 0x1402 has no handler, and the next message has another type. Neither may be
    // recorded.
    controller_.Send(window_, "_WINDOW_MESSAGE", 0x1402, 1, 2);
    controller_.Send(window_, "_OTHER_MESSAGE", 0x1401, 3, 4);
    // Setting the handler to nullptr removes it, so the message with number 7 that follows is
    // ignored.
    form_.SetMessageHandler(7, nullptr);
    controller_.Send(window_, "_WINDOW_MESSAGE", 7, 5, 6);
    // Messages arrive in order: once this one is handled the others have been seen.
    controller_.Send(window_, "_WINDOW_MESSAGE", 0x1401, 9, 10);
    ASSERT_TRUE(WaitUntil([&] { return !received_.empty(); }));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], (Received{0x1401, 9, 10}));
}

TEST_F(WindowMessages, ExceptionInHandlerIsReported) {
    Reports().clear();
    // This replaces SetUp's handler for 0x1401 with one that throws.
    form_.SetMessageHandler(0x1401,
                            [](std::int32_t, std::int32_t) { throw EListError("List index out of bounds (30)"); });
    controller_.Send(window_, "_WINDOW_MESSAGE", 0x1401, 30, 1);
    ASSERT_TRUE(WaitUntil([&] { return !Reports().empty(); }));
    EXPECT_EQ(Reports()[0].message, "List index out of bounds (30)");
    // The loop goes on: the next message is handled.
    form_.SetMessageHandler(0x1401, [this](std::int32_t a, std::int32_t b) { received_.push_back({0x1401, a, b}); });
    controller_.Send(window_, "_WINDOW_MESSAGE", 0x1401, 1, 2);
    ASSERT_TRUE(WaitUntil([&] { return !received_.empty(); }));
}

}  // namespace
}  // namespace kzmv
