// The additions around the specified handlers: the motor state the window publishes for other
// programs, the wheel's zoom and the Home key.
#include <cmath>

#include "platform/forms/qt/qt_bridge.h"
#include "tests/figure_window/figure_form_fixture.h"
// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kzmv::figure_test {
namespace {

// Another program's view of the window's property, with a count of its changes.
class StateReader {
public:
    explicit StateReader(unsigned long window)
        : display_(XOpenDisplay(nullptr)),
          window_(window),
          atom_(XInternAtom(display_, kzmv507::MotorStateProperty, False)) {
        // Asks the server for PropertyNotify events on the window. The XSync makes the server
        // apply that selection before the constructor returns, so changes made after the reader is
        // built are not lost.
        XSelectInput(display_, window_, PropertyChangeMask);
        XSync(display_, False);
    }
    // Closes the connection that the constructor opened.
    ~StateReader() { XCloseDisplay(display_); }

    // Reads up to 64 items of type INTEGER from offset 0 and leaves the property in place. The
    // result is empty when the read fails, when the property is absent or when its format is not
    // 32. Xlib hands format-32 data back as an array of C long, which is why the buffer is cast to
    // long.
    std::vector<long> Values() {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, window_, atom_, 0, 64, False, XA_INTEGER, &type, &format, &items, &after,
                               &data) == Success &&
            format == 32) {
            const auto* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + items);
        }
        // The buffer is allocated by Xlib, so it is freed whether or not the format check passed.
        if (data != nullptr) XFree(data);
        return values;
    }
    // Returns the handled count only when the property has exactly MotorStateLength items, and -1
    // otherwise. A missing or short property therefore never equals a count that a test waits for.
    long Handled() {
        const std::vector<long> values = Values();
        return values.size() == kzmv507::MotorStateLength ? values[kzmv507::MotorStateHandledSlot] : -1;
    }
    // Changes of the property seen since the last call (after the server has sent them all).
    int TakeChanges() {
        // The round trip queues every event the server produced before it. The loop then drains
        // the whole queue and counts only PropertyNotify for this atom; other events are dropped.
        XSync(display_, False);
        int changes = 0;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            changes += event.type == PropertyNotify && event.xproperty.atom == atom_ ? 1 : 0;
        }
        return changes;
    }

private:
    Display* display_;
    unsigned long window_;
    Atom atom_;
};

class LiveStateTest : public FigureFormTest {
protected:
    // The X window id of the form's widget, which StateReader watches.
    unsigned long Window() { return WidgetOf(*form)->winId(); }
    // Goes through the form's own message dispatch, as a command from another program would.
    void Send(std::int32_t motor, std::int32_t setting) { form->DispatchMessage(MotorCommandMessage, motor, setting); }
};

// Before any command, every motor slot holds MotorSettingNotSet and the handled count is 0.
TEST_F(LiveStateTest, NothingReceivedAtStartUp) {
    StateReader reader(Window());
    const std::vector<long> values = reader.Values();
    ASSERT_EQ(values.size(), std::size_t(kzmv507::MotorStateLength));
    for (int motor = 0; motor < kzmv507::MotorStateMotors; ++motor)
        EXPECT_EQ(values[std::size_t(motor)], kzmv507::MotorSettingNotSet) << motor;
    EXPECT_EQ(values[kzmv507::MotorStateHandledSlot], 0);
}

TEST_F(LiveStateTest, LastSettingsAndTheCountArePublishedAtTheNextClockStep) {
    StateReader reader(Window());
    // Every motor number counts, those the channel ignores too; the last setting stays.
    for (auto [motor, setting] :
         std::vector<std::pair<int, int>>{{2, 200}, {2, 60}, {26, 5}, {-1, 3}, {4, 9}, {3, 300}})
        Send(motor, setting);
    // Send acts at once, but the property is written only at a clock step, so the count must still
    // be 0 right after the loop.
    EXPECT_EQ(reader.Handled(), 0) << "published before the clock stepped";
    // All six sends are counted, including those to motors 26 and -1. Motor 2 got 200 and then 60,
    // and keeps 60.
    ASSERT_TRUE(WaitUntil([&] { return reader.Handled() == 6; }));
    const std::vector<long> values = reader.Values();
    EXPECT_EQ(values[2], 60);
    EXPECT_EQ(values[3], 300);
    EXPECT_EQ(values[4], 9);
    // Motors 0 and 25 got no command.
    EXPECT_EQ(values[0], kzmv507::MotorSettingNotSet);
    EXPECT_EQ(values[25], kzmv507::MotorSettingNotSet);
}

TEST_F(LiveStateTest, AStreamOfCommandsIsPublishedAtMostOncePerClockStep) {
    StateReader reader(Window());
    int steps = 0;
    const auto progress = form->Cadencer1->OnProgress;
    // Counts clock steps and still runs the original handler, so publishing goes on as usual.
    form->Cadencer1->OnProgress = [&](TCadencer& sender, const TProgressTimes& times) {
        ++steps;
        progress(sender, times);
    };
    // Drops the changes made before the stream starts.
    reader.TakeChanges();
    // Bursts of commands between runs of the queue, as a fast stream arrives.
    long sent = 0;
    for (int burst = 0; burst < 20; ++burst) {
        // 20 bursts of 50 give 1000 commands. Each burst ends with motor 0 at 49.
        for (int i = 0; i < 50; ++i, ++sent) Send(0, i);
        App().ProcessMessages();
    }
    ASSERT_TRUE(WaitUntil([&] { return reader.Handled() == sent; }));
    const int stepsTaken = steps;
    // At most one change per counted step, with one extra allowed.
    EXPECT_LE(reader.TakeChanges(), stepsTaken + 1) << "in " << stepsTaken << " clock steps";
    EXPECT_EQ(reader.Values()[0], 49);
    // Nothing new, nothing published.
    WaitUntil([&] { return steps >= stepsTaken + 3; });
    EXPECT_EQ(reader.TakeChanges(), 0);
    // The wrapper captures the local steps by reference, so it must be removed before the test
    // returns.
    form->Cadencer1->OnProgress = progress;
}

TEST_F(LiveStateTest, WheelMovesTheCameraAlongItsLineWithinLimitsAndHomeBringsItBack) {
    const TXyz start = form->Camera1->Position.AsAffine();
    const float startDistance = Length(start);
    form->SceneViewer1MouseWheel({}, WheelNotch, 10, 10);
    const TXyz closer = form->Camera1->Position.AsAffine();
    // One notch forward scales the distance by 0.9 along the same line. Two notches back then
    // divide by 0.9 twice: 0.9d / 0.81.
    EXPECT_NEAR(Length(closer), startDistance * 0.9f, 1e-3f);
    EXPECT_NEAR(Dot(closer * (1 / Length(closer)), start * (1 / startDistance)), 1.0f, 1e-6f) << "same direction";
    form->SceneViewer1MouseWheel({}, -2 * WheelNotch, 10, 10);
    EXPECT_NEAR(Length(form->Camera1->Position.AsAffine()), startDistance * 0.9f / 0.81f, 1e-3f);

    // A hundred notches reach the limit; further notches stay clamped at CameraNearest, and in the
    // other direction at CameraFarthest.
    for (int i = 0; i < 100; ++i) form->SceneViewer1MouseWheel({}, WheelNotch, 10, 10);
    EXPECT_NEAR(Length(form->Camera1->Position.AsAffine()), TFormKZMV507::CameraNearest, 1e-3f);
    for (int i = 0; i < 100; ++i) form->SceneViewer1MouseWheel({}, -WheelNotch, 10, 10);
    EXPECT_NEAR(Length(form->Camera1->Position.AsAffine()), TFormKZMV507::CameraFarthest, 1e-2f);

    // A left-button drag moves the camera off its line, so Home has more to undo than the zoom.
    form->SceneViewer1MouseMove({TShiftFlag::ssLeft}, 50, 50);  // orbited as well
    form->FormKeyDown(vkHome, {});
    const TXyz home = form->Camera1->Position.AsAffine();
    EXPECT_EQ(home.x, 0);
    EXPECT_EQ(home.y, 10);
    EXPECT_EQ(home.z, 60);
    // Any other key leaves the camera at the home position.
    form->FormKeyDown(vkUnknown, {});
    EXPECT_EQ(form->Camera1->Position.AsAffine().z, 60);
}

}  // namespace
}  // namespace kzmv::figure_test
