// Tests of pointer routing to interface controls: the topmost control wins, covers block, taps and drags.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_harness.h"

namespace quarro::test {
namespace {

using Events = std::vector<std::string>;

// The callbacks copy the name, which may be a temporary, but refer to the world, so the world must
// live as long as the button can still fire.
void listen(World& w, Button& b, const std::string& name) {
    b.addOnClick([&w, name] { w.events.push_back(name + ":click"); });
    b.addOnPointerEnter([&w, name] { w.events.push_back(name + ":enter"); });
    b.addOnPointerExit([&w, name] { w.events.push_back(name + ":exit"); });
}

// Drops the enter and exit events that a tap also causes, and keeps the clicks in their order.
Events clicks(const Events& all) {
    Events out;
    for (const auto& e : all)
        if (e.ends_with(":click")) out.push_back(e);
    return out;
}

// Two buttons under the same point; the case builds what covers what.
struct CoverCase {
    const char* name;
    std::function<void(World&)> build; // makes buttons named "lower" and "upper" (and any cover)
    const char* clicked;               // nullptr: the tap reaches no button
};

// The upper button is shifted by (20, 10) but has the same size, so the two overlap widely and the
// tapped point (10, 5) lies inside both. Returns the upper one so that a case can change it.
Button& lowerAndUpper(World& w, GameObject& lowerParent, GameObject& upperParent) {
    listen(w, makeButton(lowerParent, "Lower", {0, 0}, {300, 200}), "lower");
    Button& upper = makeButton(upperParent, "Upper", {20, 10}, {300, 200});
    listen(w, upper, "upper");
    return upper;
}

// A cover over a button: an image, a text or a panel with a canvas group.
GameObject& coverOver(World& w, GameObject& canvas) {
    listen(w, makeButton(canvas, "Lower", {0, 0}, {300, 200}), "lower");
    // The bare rectangle has nothing on it that could catch a tap; the component a case adds
    // decides whether it blocks.
    return makeRect(canvas, "Cover", {0, 0}, {800, 600});
}

// Each case is built in a fresh world and gets one tap at (10, 5) from the centre, so whatever is
// to be hit or to block must cover that point.
const std::vector<CoverCase> kCoverCases = {
    {"LaterSiblingOnTop",
     [](World& w) {
         GameObject& c = makeCanvas(w.scene(), "Canvas");
         lowerAndUpper(w, c, c);
     },
     "upper:click"},
    {"ChildOverParent",
     [](World& w) {
         GameObject& c = makeCanvas(w.scene(), "Canvas");
         Button& parent = makeButton(c, "Parent", {0, 0}, {800, 600});
         listen(w, parent, "lower");
         // The parent lies under the same point and listens as "lower". Since exactly one click is
         // expected, a click on the child must not pass on to its parent.
         listen(w, makeButton(parent.object(), "Child", {0, 0}, {100, 100}), "upper");
     },
     "upper:click"},
    {"HigherSortOrderMadeFirst",
     [](World& w) {
         // The canvas that belongs on top is made first, so creation order alone would give the
         // wrong answer: the sort order must count for more.
         GameObject& top = makeCanvas(w.scene(), "Top", 5);
         GameObject& bottom = makeCanvas(w.scene(), "Bottom", 0);
         lowerAndUpper(w, bottom, top);
     },
     "upper:click"},
    {"EqualSortOrderLaterCanvasOnTop",
     [](World& w) {
         // With no sort order given the two canvases tie, and the one made later is on top.
         GameObject& first = makeCanvas(w.scene(), "First");
         GameObject& second = makeCanvas(w.scene(), "Second");
         lowerAndUpper(w, first, second);
     },
     "upper:click"},
    {"NonInteractableButtonOnTopBlocks",
     [](World& w) {
         GameObject& c = makeCanvas(w.scene(), "Canvas");
         // The button still catches the tap and raises no click, so the lower button hears nothing
         // either.
         lowerAndUpper(w, c, c).interactable = false;
     },
     nullptr},
    {"DisabledButtonOnTopIsNoControl",
     [](World& w) {
         GameObject& c = makeCanvas(w.scene(), "Canvas");
         Button& upper = lowerAndUpper(w, c, c);
         // Switching off the button alone would leave its image, which blocks taps on its own, so
         // the image must stop being a raycast target too.
         upper.setEnabled(false);
         upper.object().getComponent<Image>()->raycastTarget = false;
     },
     "lower:click"},
    {"HiddenButtonOnTop",
     [](World& w) {
         GameObject& c = makeCanvas(w.scene(), "Canvas");
         // Hiding the object takes its image out along with the button, so unlike with a disabled
         // button nothing else needs turning off.
         lowerAndUpper(w, c, c).object().setShown(false);
     },
     "lower:click"},
    {"RaycastImageOnTopBlocks",
     [](World& w) { coverOver(w, makeCanvas(w.scene(), "Canvas")).addComponent<Image>(); },
     nullptr},
    {"ImageThatIsNoRaycastTarget",
     [](World& w) { coverOver(w, makeCanvas(w.scene(), "Canvas")).addComponent<Image>().raycastTarget = false; },
     "lower:click"},
    {"TextOnTop",
     [](World& w) { coverOver(w, makeCanvas(w.scene(), "Canvas")).addComponent<Text>().text = "Hi"; },
     "lower:click"},
    {"HiddenCanvasOnTop",
     [](World& w) {
         GameObject& bottom = makeCanvas(w.scene(), "Bottom");
         // Sort order 3 would put this canvas and its full-size image in front; hiding the canvas
         // must take the image inside it out of the way.
         GameObject& top = makeCanvas(w.scene(), "Top", 3);
         coverOver(w, bottom);
         makeRect(top, "Cover", {0, 0}, {800, 600}).addComponent<Image>();
         top.setShown(false);
     },
     "lower:click"},
    {"GroupThatBlocksNoRaycastsLetsThrough",
     [](World& w) {
         GameObject& cover = coverOver(w, makeCanvas(w.scene(), "Canvas"));
         cover.addComponent<Image>();
         // Without the group the image would stop the tap, as in the raycast image case.
         cover.addComponent<CanvasGroup>().blocksRaycasts = false;
     },
     "lower:click"},
    {"GroupThatBlocksNoRaycastsOverItsOwnButton",
     [](World& w) {
         GameObject& panel = coverOver(w, makeCanvas(w.scene(), "Canvas"));
         // The group also covers what is inside it: its own button lets the tap through to the
         // lower one, which is outside the group.
         panel.addComponent<CanvasGroup>().blocksRaycasts = false;
         listen(w, makeButton(panel, "Upper", {20, 10}, {300, 200}), "upper");
     },
     "lower:click"},
    // A panel that takes no input still covers what lies below it: a tap on it reaches nothing.
    {"NonInteractableGroupStillBlocks",
     [](World& w) {
         GameObject& cover = coverOver(w, makeCanvas(w.scene(), "Canvas"));
         cover.addComponent<Image>();
         // Refusing input and blocking are separate switches: the image goes on blocking while the
         // group is not interactable.
         cover.addComponent<CanvasGroup>().interactable = false;
     },
     nullptr},
    {"ButtonInNonInteractableGroup",
     [](World& w) {
         GameObject& panel = coverOver(w, makeCanvas(w.scene(), "Canvas"));
         // The button's own flag stays true, but the group above it overrules it. The button still
         // catches the tap, so the lower one gets no click.
         panel.addComponent<CanvasGroup>().interactable = false;
         listen(w, makeButton(panel, "Upper", {20, 10}, {300, 200}), "upper");
     },
     nullptr},
};

class Cover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(Cover, TapGoesToTheTopmostControlThatTakesIt) {
    World w;
    GetParam().build(w);
    tap(w, fromCentre({10, 5}));
    Events got = clicks(w.takeEvents());
    // Comparing the whole list also catches a tap that clicks both buttons. In the other branch
    // front() is evaluated only when the check fails, and then the list is not empty.
    if (GetParam().clicked) EXPECT_EQ(got, Events{GetParam().clicked});
    else EXPECT_TRUE(got.empty()) << got.front();
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Ui, Cover, ::testing::ValuesIn(kCoverCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Two buttons side by side: A left of centre, B right of it.
struct TwoButtons : World {
    // Members are built in the order they are declared, so the canvas has to come before the
    // buttons placed on it.
    GameObject& canvas = makeCanvas(scene(), "Canvas");
    Button& a = makeButton(canvas, "A", {-200, 0}, {200, 100});
    Button& b = makeButton(canvas, "B", {200, 0}, {200, 100});
    // A spans x from -300 to -100 and B from 100 to 300, both 50 to either side of the middle
    // line, so (0, 300) misses both.
    Vec2 onA = fromCentre({-200, 0}), onB = fromCentre({200, 0}), offBoth = fromCentre({0, 300});
    TwoButtons() {
        listen(*this, a, "a");
        listen(*this, b, "b");
    }
    // Like the two helpers below, this runs a frame at once, so that each pointer change is
    // handled by itself and not merged with the next.
    void press(Vec2 p) {
        engine.input().pressPointer(p);
        step();
    }
    void moveTo(Vec2 p) {
        engine.input().movePointer(p);
        step();
    }
    void release(Vec2 p) {
        engine.input().releasePointer(p);
        step();
    }
};

TEST(Pointer, ClickOnlyWhenDownAndUpAreOnTheSameButton) {
    TwoButtons w;
    w.press(w.onA);
    EXPECT_TRUE(w.a.pressed);
    // Letting go over B ends A's press but clicks neither: B never saw the pointer go down.
    w.release(w.onB);
    EXPECT_TRUE(clicks(w.takeEvents()).empty());
    EXPECT_FALSE(w.a.pressed);

    w.press(w.onA);
    w.moveTo(w.offBoth);
    w.moveTo(w.onA);
    w.release(w.onA);
    EXPECT_EQ(clicks(w.takeEvents()), Events{"a:click"}) << "leaving and coming back keeps the press";

    // The reverse case: a press that began off the buttons must not turn into a click where it is
    // released.
    w.press(w.offBoth);
    w.release(w.onA);
    EXPECT_TRUE(clicks(w.takeEvents()).empty());
}

TEST(Pointer, EnterAndExitFollowThePointer) {
    TwoButtons w;
    w.moveTo(w.onA);
    EXPECT_EQ(w.takeEvents(), Events{"a:enter"});
    EXPECT_TRUE(w.a.hovered);
    // Staying on the same button must not report a second enter.
    w.moveTo(w.onA);
    EXPECT_TRUE(w.takeEvents().empty());
    w.moveTo(w.onB);
    // The old button is left before the new one is entered.
    EXPECT_EQ(w.takeEvents(), (Events{"a:exit", "b:enter"}));
    w.moveTo(w.offBoth);
    EXPECT_EQ(w.takeEvents(), Events{"b:exit"});

    // A finger lifted from a button leaves it.
    w.press(w.onB);
    w.release(w.onB);
    // Pressing enters the button first, as the pointer was elsewhere. The exit comes last, after
    // the click, although the pointer never moved off.
    EXPECT_EQ(w.takeEvents(), (Events{"b:enter", "b:click", "b:exit"}));
    EXPECT_FALSE(w.b.hovered);
    // Idle frames must not enter the button again from the pointer's last position.
    w.step(3);
    EXPECT_TRUE(w.takeEvents().empty());
}

TEST(Pointer, RemovedListenerNoLongerHears) {
    TwoButtons w;
    int kept = 0, removed = 0;
    Button::ListenerId gone = w.a.addOnClick([&] { ++removed; });
    w.a.addOnClick([&] { ++kept; });
    // A listener that removes itself while the click runs still lets the others run.
    Button::ListenerId once = 0;
    // The id exists only after addOnClick returns, so the lambda must capture the variable by
    // reference; a copy would still hold 0.
    once = w.a.addOnClick([&] { w.a.removeListener(once); });
    w.a.removeListener(gone);
    tap(w, w.onA);
    tap(w, w.onA);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kept, 2);

    // This also removes the click listener that the fixture added, which is why three taps leave
    // just two "a:click" events.
    w.a.removeAllListeners();
    tap(w, w.onA);
    EXPECT_EQ(kept, 2);
    EXPECT_TRUE(clicks(w.takeEvents()) == (Events{"a:click", "a:click"}));
}

TEST(Pointer, ListenerMayDestroyItsButton) {
    TwoButtons w;
    // The button goes away while its own click is being delivered, so the delivery must survive
    // that. From here on w.a must not be used; the second tap uses the stored point.
    w.a.addOnClick([&] { w.scene().destroy(&w.a.object()); });
    tap(w, w.onA);
    EXPECT_EQ(w.scene().find("Canvas/A"), nullptr);
    // Tapping the empty spot would expose a reference to the button left behind in the pointer
    // handling.
    tap(w, w.onA);
    EXPECT_EQ(clicks(w.takeEvents()), Events{"a:click"});
}

TEST(Pointer, PressedLookFollowsThePress) {
    TwoButtons w;
    auto* image = w.a.object().getComponent<Image>();
    w.press(w.onA);
    EXPECT_EQ(image->tint, w.a.pressedTint);
    w.release(w.onA);
    EXPECT_EQ(image->tint, (Color{1, 1, 1, 1}));
    // The look changes when a frame runs, not when the flag is set, hence the step before the
    // check.
    w.a.interactable = false;
    w.step();
    EXPECT_EQ(image->tint, w.a.disabledTint);
    // Clears the click of the earlier press, so that the last check sees just the tap on the
    // disabled button.
    w.takeEvents();
    tap(w, w.onA);
    EXPECT_TRUE(clicks(w.takeEvents()).empty());
}

// A row of buttons in a scroll view 800 wide whose content is 2000 wide.
struct Scroller : World {
    GameObject& canvas = makeCanvas(scene(), "Canvas");
    GameObject& view = makeRect(canvas, "View", {0, 0}, {800, 200});
    ScrollView& scroll = view.addComponent<ScrollView>();
    GameObject& content = scene().createObject("Content", &view);
    Button* first = nullptr;
    Scroller() {
        view.addComponent<Image>();
        // Hung by its left edge: position 0 shows the start of the content, and scrolling to the
        // far end moves it to 800 - 2000 = -1200.
        content.addComponent<RectTransform>().place({0, 0.5f}, {0, 0}, {2000, 200}, {0, 0.5f});
        scroll.content = &content;
        first = &makeButton(content, "First", {0, 0}, {200, 150});
        // Replaces the placing by makeButton: measured from the content's left edge, the button
        // now spans 100 to 300, well inside the 800 shown at the start.
        first->object().getComponent<RectTransform>()->place({0, 0.5f}, {100, 0}, {200, 150}, {0, 0.5f});
        listen(*this, *first, "first");
    }
    // Works out the point from the current layout, so the result holds only until the content
    // scrolls.
    Vec2 onFirst() { return engine.ui().boxOf(first->object(), engine.screen()).centre(); }
};

TEST(ScrollViewDrag, ADragScrollsAndDoesNotClick) {
    Scroller w;
    Vec2 p = w.onFirst();
    // Shows first that the button does click at this point, so the missing click after the drag
    // can be blamed on the drag.
    tap(w, p);
    EXPECT_EQ(clicks(w.takeEvents()), Events{"first:click"});

    w.engine.input().pressPointer(p);
    w.step();
    // Five moves of 20, one per frame, make 100 in all and leave the content with some speed at
    // release.
    for (int i = 1; i <= 5; ++i) {
        w.engine.input().movePointer(p + Vec2{-20.0f * static_cast<float>(i), 0});
        w.step();
    }
    EXPECT_TRUE(w.scroll.dragging);
    // Once the drag begins, the button loses its press.
    EXPECT_FALSE(w.first->pressed);
    // The content has moved as far as the pointer, including the stretch before the drag was
    // recognised.
    EXPECT_NEAR(w.scroll.contentPosition().x, -100, 0.5f);
    // The button travelled 100 along with the content, so the pointer is still over it here. The
    // click is missing because of the drag, not because the pointer left.
    w.engine.input().releasePointer(p + Vec2{-100, 0});
    w.step();
    EXPECT_TRUE(clicks(w.takeEvents()).empty());
    EXPECT_FALSE(w.scroll.dragging);

    // Let go, the content glides on in the same direction and comes to rest.
    w.step(300);
    float rest = w.scroll.contentPosition().x;
    // The content was at about -100 on release, so passing -110 proves that it glided on by
    // itself.
    EXPECT_LT(rest, -110);
    EXPECT_GE(rest, -1200);
    // Ten more frames without any change show that the content has really stopped and is not just
    // creeping.
    w.step(10);
    EXPECT_FLOAT_EQ(w.scroll.contentPosition().x, rest);

    // The content never scrolls past its ends.
    w.scroll.setContentPosition({500, 0});
    EXPECT_FLOAT_EQ(w.scroll.contentPosition().x, 0);
    w.scroll.setContentPosition({-5000, 0});
    // -5000 is cut to -1200, the point where the content's right edge meets that of the view; the
    // normalized position is 1 there.
    EXPECT_FLOAT_EQ(w.scroll.contentPosition().x, -1200);
    EXPECT_FLOAT_EQ(w.scroll.horizontalNormalizedPosition(), 1);
}

TEST(ScrollViewDrag, SmallWobbleIsStillATap) {
    Scroller w;
    Vec2 p = w.onFirst();
    w.engine.input().pressPointer(p);
    w.step();
    // The pointer strays by about 6.7 (6 across, 3 up or down), too little to count as a drag, so
    // the press survives and the content must not move at all.
    w.engine.input().movePointer(p + Vec2{-6, 3});
    w.step();
    w.engine.input().releasePointer(p + Vec2{-6, 3});
    w.step();
    EXPECT_EQ(clicks(w.takeEvents()), Events{"first:click"});
    EXPECT_FLOAT_EQ(w.scroll.contentPosition().x, 0);
}

TEST(ScrollViewDrag, ButtonsScrolledOutOfTheViewTakeNoTaps) {
    Scroller w;
    Button& far = makeButton(w.content, "Far", {0, 0}, {200, 150});
    // Spans 900 to 1100 along the content, while the view shows 0 to 800: the button exists and is
    // enabled but lies wholly outside the view.
    far.object().getComponent<RectTransform>()->place({0, 0.5f}, {900, 0}, {200, 150}, {0, 0.5f});
    listen(w, far, "far");
    Vec2 p = w.engine.ui().boxOf(far.object(), w.engine.screen()).centre();
    tap(w, p);
    EXPECT_TRUE(clicks(w.takeEvents()).empty());
    // Moves the button to between 400 and 600 of the view, so the same button now takes a tap. Its
    // box is asked for again because the old point no longer lies on it.
    w.scroll.setContentPosition({-500, 0});
    tap(w, w.engine.ui().boxOf(far.object(), w.engine.screen()).centre());
    EXPECT_EQ(clicks(w.takeEvents()), Events{"far:click"});
}

} // namespace
} // namespace quarro::test
