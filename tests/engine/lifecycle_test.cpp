// Tests of the object lifecycle: the order within one frame, waking, destroying, showing and finding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"

namespace quarro::test {
namespace {

using Events = std::vector<std::string>;

// The first step lets old and doomed start, so their start events stay out of the trace. Three
// things are then left pending for a single frame: a component that has not started, a call due at
// once and a destroyed object. The tap adds a click to the same frame, and the last event list
// fixes the order between all five phases. Reordering the phases in the engine shows up here
// first.
TEST(FrameOrder, OneStepRoutesThenStartsThenUpdatesThenCallsThenRemoves) {
    World w;
    GameObject& canvas = makeCanvas(w.scene(), "Canvas");
    Button& ok = makeButton(canvas, "Ok", {0, 0}, {200, 100});
    ok.addOnClick([&] { w.events.push_back("click"); });
    Probe& old = w.probe(w.scene().createObject("Old"), "old");
    GameObject& doomed = w.scene().createObject("Doomed");
    w.probe(doomed, "doomed");
    w.step();
    // Drops the wake, start and update events of the setup, so that each later comparison can name
    // a complete list.
    w.takeEvents();

    w.probe(w.scene().createObject("Fresh"), "fresh");
    // The call is due with zero delay, yet it waits for a frame: "call" is missing from the list
    // taken before the tap and comes after both updates in the one taken after it.
    w.engine.scheduler().invoke(old, "due", 0, [&] { w.events.push_back("call"); });
    w.scene().destroy(&doomed);
    // Adding a component wakes and enables it inside the call, and destroying disables inside the
    // call. Start and the destroy hook are the parts left to the frame.
    EXPECT_EQ(w.takeEvents(), (Events{"fresh:awake", "fresh:enable", "doomed:disable"}));

    // The single old:update in the result shows that the tap took one frame. The doomed probe gets
    // no update in it, just its destroy hook at the very end.
    tap(w, fromCentre({0, 0}));
    EXPECT_EQ(w.takeEvents(), (Events{"click", "fresh:start", "old:update", "fresh:update", "call", "doomed:destroy"}));
}

// Where a component gets added during a frame; in every case it starts in the next frame, before its first update.
enum class SpawnFrom { Start, Update, ScheduledCall };

class SpawnDuringFrame : public ::testing::TestWithParam<SpawnFrom> {};

// The spawner adds a second probe to its own object from one of three points in the frame. The
// first step checks that this probe wakes and is enabled at once but neither starts nor updates,
// even when it was added before the updates had run. The second step checks that its start comes
// before the spawner's update and its own update after it.
TEST_P(SpawnDuringFrame, NewComponentWakesAtOnceAndStartsNextFrame) {
    World w;
    GameObject& host = w.scene().createObject("Host");
    Probe& spawner = w.probe(host, "spawner");
    Probe* late = nullptr;
    auto spawn = [&] {
        // The update hook runs in both steps, so without this check the second frame would add
        // another probe and repoint late to one that has not started.
        if (!late) late = &w.probe(host, "late");
    };
    // The hooks are set after the spawner woke but before its first step, which is early enough
    // for its start to be caught.
    switch (GetParam()) {
    case SpawnFrom::Start: spawner.onStart = [&](Probe&) { spawn(); }; break;
    case SpawnFrom::Update: spawner.onUpdate = [&](Probe&) { spawn(); }; break;
    case SpawnFrom::ScheduledCall: w.engine.scheduler().invoke(spawner, "spawn", 0, spawn); break;
    }
    w.takeEvents();

    w.step();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(w.countEvent("late:awake"), 1);
    EXPECT_EQ(w.countEvent("late:enable"), 1);
    EXPECT_EQ(w.countEvent("late:start"), 0);
    EXPECT_EQ(w.countEvent("late:update"), 0);
    // The second step must be judged on its own events, as the ordering checks below compare
    // positions within one frame.
    w.takeEvents();

    w.step();
    Events frame = w.takeEvents();
    // Gives the position of an event in the frame, or the size of the list when it is missing. A
    // missing event would therefore count as very late and could satisfy a comparison, which is
    // why the late events are counted before their positions are compared.
    auto at = [&](const std::string& e) { return std::find(frame.begin(), frame.end(), e) - frame.begin(); };
    ASSERT_EQ(std::count(frame.begin(), frame.end(), "late:start"), 1);
    ASSERT_EQ(std::count(frame.begin(), frame.end(), "late:update"), 1);
    EXPECT_LT(at("late:start"), at("spawner:update")) << "starts run before any update of the frame";
    EXPECT_LT(at("spawner:update"), at("late:update")) << "updates run in creation order";
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, SpawnDuringFrame,
                         ::testing::Values(SpawnFrom::Start, SpawnFrom::Update, SpawnFrom::ScheduledCall));

// Builders set fields after adding a component; awake must see them, once, for the whole tree.
enum class BuiltBy { SceneBuilder, Template, ExplicitBuild };

class WakeAfterBuild : public ::testing::TestWithParam<BuiltBy> {};

// Has to run while the scene is in a build. Outside of one, adding a probe would wake it on the
// spot, the check for zero wakes would fail and the probes would have read their fields before 7
// and 8 were set. The child is made after the root's probe, so the tree is still growing when the
// first component exists.
void buildProbeTree(World& w, GameObject& root) {
    Probe& top = w.probe(root, "root");
    GameObject& child = root.scene().createObject("Child", &root);
    Probe& below = w.probe(child, "child");
    EXPECT_EQ(top.awakes + below.awakes, 0) << "nothing wakes while the builder is still setting fields";
    top.field = 7;
    below.field = 8;
}

// All three ways of building lead to the same tree and then share the checks. The scene builder
// runs from the World constructor, the template through instantiate, and the explicit build
// between beginBuild and endBuild.
TEST_P(WakeAfterBuild, AwakeRunsOnceWithTheFieldsTheBuilderSet) {
    BuiltBy by = GetParam();
    // The other two cases get an empty builder, so the scene has no Root until they make it below.
    World w(by == BuiltBy::SceneBuilder
                ? World::Build([](World& self, Scene& s) { buildProbeTree(self, s.createObject("Root")); })
                : World::Build{});
    Scene& scene = w.scene();
    if (by == BuiltBy::Template) {
        // The world is captured by reference because the builder runs later, inside instantiate,
        // and needs it to make the probes.
        w.engine.templates().add("Prefabs/Root", [&](GameObject& root) { buildProbeTree(w, root); });
        ASSERT_NE(w.engine.templates().instantiate(scene, "Prefabs/Root"), nullptr);
    } else if (by == BuiltBy::ExplicitBuild) {
        scene.beginBuild();
        buildProbeTree(w, scene.createObject("Root"));
        scene.endBuild();
    }
    GameObject* root = scene.find("Root");
    ASSERT_NE(root, nullptr);
    Probe* top = root->getComponent<Probe>();
    Probe* below = root->find("Child")->getComponent<Probe>();
    // fieldAtAwake holds what the probe saw when it woke, so it tells a wake after the build from
    // one that came too early, which the final value of the field could not.
    EXPECT_EQ(top->fieldAtAwake, 7);
    EXPECT_EQ(below->fieldAtAwake, 8);

    // Hiding and showing the tree disables and enables it again. The counts below show that this
    // does not wake a component a second time.
    root->setShown(false);
    root->setShown(true);
    w.step(2);
    EXPECT_EQ(top->awakes, 1);
    EXPECT_EQ(below->awakes, 1);
    EXPECT_EQ(top->starts, 1);
    // The first of the two steps both starts the probe and updates it, hence two updates and not
    // one.
    EXPECT_EQ(below->updates, 2);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, WakeAfterBuild,
                         ::testing::Values(BuiltBy::SceneBuilder, BuiltBy::Template, BuiltBy::ExplicitBuild));

// An unknown name gives null and is no error. A known one gives an object named after the last
// part of its path, "o" for "Prefabs/o", placed under the parent passed in. As that parent is
// hidden, the end of the template's build does not wake the tree; showing the parent does.
TEST(Templates, MissingTemplateIsNothingAndTreeUnderHiddenParentWaitsToWake) {
    World w;
    EXPECT_EQ(w.engine.templates().instantiate(w.scene(), "Prefabs/none"), nullptr);

    w.engine.templates().add("Prefabs/o", [&](GameObject& root) { w.probe(root, "o"); });
    GameObject& shelf = w.scene().createObject("Shelf");
    shelf.setShown(false);
    GameObject* made = w.engine.templates().instantiate(w.scene(), "Prefabs/o", &shelf);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "o");
    EXPECT_EQ(made->parent(), &shelf);
    w.step(3);
    // Three frames pass without a single event, so even awake is held back, not just start and
    // update.
    EXPECT_TRUE(w.takeEvents().empty());

    shelf.setShown(true);
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"o:awake", "o:enable", "o:start", "o:update"}));
}

// Destroying has two stages. The call itself marks the whole tree, disables it and takes it out of
// the lookups; the end of the next step runs the destroy hooks and frees the objects. References
// into the tree stay usable between the two stages and not after them.
TEST(Destroy, MarksTheTreeAtOnceAndRemovesItAtTheEndOfTheFrame) {
    World w;
    GameObject& parent = w.scene().createObject("Parent");
    GameObject& child = w.scene().createObject("Child", &parent);
    Probe& parentProbe = w.probe(parent, "parent");
    w.probe(child, "child");
    GameObject& bystander = w.scene().createObject("Bystander");
    w.step();
    // Handles turn false once their target has been freed, so they can be tested after the step,
    // when the plain references no longer may be used.
    Handle<GameObject> parentRef(&parent), childRef(&child);
    Handle<Probe> probeRef(&parentProbe);
    w.takeEvents();

    w.scene().destroy(&parent);
    EXPECT_FALSE(parent.activeInHierarchy());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.markedForDestroy());
    EXPECT_EQ(w.scene().find("Parent"), nullptr);
    EXPECT_EQ(w.scene().find("Parent/Child"), nullptr);
    EXPECT_EQ(w.scene().findAny("Child"), nullptr);
    EXPECT_EQ(w.takeEvents(), (Events{"parent:disable", "child:disable"}));
    EXPECT_TRUE(parentRef) << "the object itself lives until the end of the frame";
    // Parent, child and bystander: a marked object still counts until it is removed.
    EXPECT_EQ(w.scene().objectCount(), 3u);

    // A second destroy, of the tree or of a part of it, changes nothing.
    w.scene().destroy(&parent);
    w.scene().destroy(&child);
    // Null is accepted too and leaves the bystander alone.
    w.scene().destroy(nullptr);
    w.step();
    Events removal = w.takeEvents();
    // Sorted because the order of removal within a tree is not what this test fixes.
    std::sort(removal.begin(), removal.end());
    EXPECT_EQ(removal, (Events{"child:destroy", "parent:destroy"})) << "no update, one destroy each";
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(w.scene().objectCount(), 1u);
    ASSERT_EQ(w.scene().roots().size(), 1u);
    EXPECT_EQ(w.scene().roots()[0], &bystander);

    // One more frame shows that nothing of the removed tree was left queued.
    w.step();
    EXPECT_TRUE(w.takeEvents().empty());
}

// The child is marked on its own and then again as part of its parent's tree. It must still get
// one disable and one destroy. The parent has no probe and so leaves no events; the object count
// of zero is what shows that it went as well.
TEST(Destroy, ChildDestroyedBeforeItsParentInTheSameFrameIsRemovedOnce) {
    World w;
    GameObject& parent = w.scene().createObject("Parent");
    GameObject& child = w.scene().createObject("Child", &parent);
    w.probe(child, "child");
    w.step();
    w.takeEvents();
    w.scene().destroy(&child);
    w.scene().destroy(&parent);
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"child:disable", "child:destroy"}));
    EXPECT_EQ(w.scene().objectCount(), 0u);
}

// The victim was created after the killer, so its turn in the update walk is still to come when it
// is destroyed. The walk has to skip it, and the list shows this by having no victim:update. Its
// object is then removed at the end of that same frame.
TEST(Destroy, DestroyedDuringUpdateDoesNotUpdateLaterInTheSameFrame) {
    World w;
    GameObject& killer = w.scene().createObject("Killer");
    GameObject& victim = w.scene().createObject("Victim");
    Probe& k = w.probe(killer, "killer");
    w.probe(victim, "victim");
    w.step();
    // Set after the first step, so that both probes have started and the victim is destroyed in
    // the frame under test.
    k.onUpdate = [&](Probe&) { w.scene().destroy(&victim); };
    w.takeEvents();
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"killer:update", "victim:disable", "victim:destroy"}));
}

// Destroying a single component follows the same two stages as destroying an object: disabled and
// hidden from lookups at once, hook and removal at the end of the frame. Its sibling on the same
// object keeps updating throughout.
TEST(Destroy, OneComponentGoesAndItsObjectStays) {
    World w;
    GameObject& host = w.scene().createObject("Host");
    Probe& gone = w.probe(host, "gone");
    Probe& kept = w.probe(host, "kept");
    w.step();
    Handle<Probe> goneRef(&gone);
    w.takeEvents();

    host.destroyComponent(gone);
    // The repeated call adds no second disable event.
    host.destroyComponent(gone);
    EXPECT_EQ(w.takeEvents(), (Events{"gone:disable"}));
    // Both probes have the same type and gone was added first, so this lookup would return gone if
    // it did not pass over components marked for removal.
    EXPECT_EQ(host.getComponent<Probe>(), &kept);
    EXPECT_FALSE(gone.isActive());
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"kept:update", "gone:destroy"}));
    EXPECT_FALSE(goneRef);
    EXPECT_EQ(host.components().size(), 1u);
    EXPECT_EQ(w.scene().find("Host"), &host);
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"kept:update"}));

    // A component and then its object, in one frame: one destroy hook.
    host.destroyComponent(kept);
    w.scene().destroy(&host);
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"kept:disable", "kept:destroy"}));
}

// A component shown again by another's update is updated in that frame when it comes later in the
// creation order, and from the next frame when it comes earlier, as in one walk over them all.
struct WakeCase {
    const char* name;
    // Decides which object is created first, and with that which one comes first in the update
    // walk.
    bool switcherFirst;
    std::vector<std::string> sameFrame;
};

class WakeDuringUpdates : public ::testing::TestWithParam<WakeCase> {};

// Take the case "Later": the switcher updates, enables the sleeper, and the walk then reaches the
// sleeper and updates it in the same frame. In "Earlier" the walk has already passed the sleeper's
// place, so that frame ends with its enable and the first update comes a frame later.
TEST_P(WakeDuringUpdates, FollowsTheCreationOrder) {
    const WakeCase& c = GetParam();
    World w;
    GameObject* sleeper = nullptr;
    Probe* switcher = nullptr;
    auto makeSleeper = [&] {
        sleeper = &w.scene().createObject("Sleeper");
        w.probe(*sleeper, "sleeper");
    };
    auto makeSwitcher = [&] { switcher = &w.probe(w.scene().createObject("Switcher"), "switcher"); };
    if (c.switcherFirst) {
        makeSwitcher();
        makeSleeper();
    } else {
        makeSleeper();
        makeSwitcher();
    }
    // Both start here. When the sleeper is shown again it therefore reports an enable and no
    // start.
    w.step();
    sleeper->setShown(false);
    w.step();
    w.takeEvents();
    switcher->onUpdate = [&](Probe&) {
        // The condition makes the hook act once; in the following frame the sleeper is already
        // shown.
        if (!sleeper->shown()) sleeper->setShown(true);
    };
    w.step();
    EXPECT_EQ(w.takeEvents(), c.sameFrame);
    w.step();
    // From the second frame on both cases look alike: one update each, in creation order, and no
    // further enable.
    EXPECT_EQ(w.takeEvents(), (Events{c.switcherFirst ? "switcher:update" : "sleeper:update",
                                      c.switcherFirst ? "sleeper:update" : "switcher:update"}));
}

INSTANTIATE_TEST_SUITE_P(
    Order, WakeDuringUpdates,
    ::testing::Values(WakeCase{"Later", true, {"switcher:update", "sleeper:enable", "sleeper:update"}},
                      WakeCase{"Earlier", false, {"switcher:update", "sleeper:enable"}}),
    [](const ::testing::TestParamInfo<WakeCase>& i) { return std::string(i.param.name); });

// A component that rests while its scene's looks stand still is passed by until it is woken; woken
// by another's update, it is updated in that frame when it comes later in the creation order, and
// from the next frame when it comes earlier, as in one walk over them all.
class Resting : public Probe {
public:
    using Probe::Probe;
    bool idle = false;
    void update(float dt) override {
        Probe::update(dt);
        if (idle) rest();
    }
    void ring() {
        idle = false;
        wake();
    }
};

class RestDuringUpdates : public ::testing::TestWithParam<WakeCase> {};

TEST_P(RestDuringUpdates, WokenFollowsTheCreationOrder) {
    const WakeCase& c = GetParam();
    World w;
    Resting* sleeper = nullptr;
    Probe* switcher = nullptr;
    auto makeSleeper = [&] {
        sleeper = &w.scene().createObject("Sleeper").addComponent<Resting>(w.events, "sleeper");
    };
    auto makeSwitcher = [&] { switcher = &w.probe(w.scene().createObject("Switcher"), "switcher"); };
    if (c.switcherFirst) {
        makeSwitcher();
        makeSleeper();
    } else {
        makeSleeper();
        makeSwitcher();
    }
    w.scene().setLooksStill(true);
    w.step();
    sleeper->idle = true;
    w.step();
    w.takeEvents();
    w.step(2);
    EXPECT_EQ(w.takeEvents(), (Events{"switcher:update", "switcher:update"}));

    switcher->onUpdate = [&](Probe&) {
        if (sleeper->idle) sleeper->ring();
    };
    w.step();
    EXPECT_EQ(w.takeEvents(), c.sameFrame);
    w.step();
    const Events both{c.switcherFirst ? "switcher:update" : "sleeper:update",
                      c.switcherFirst ? "sleeper:update" : "switcher:update"};
    EXPECT_EQ(w.takeEvents(), both);

    // Resting again, and woken between frames: updated from the next frame on.
    sleeper->idle = true;
    switcher->onUpdate = nullptr;
    w.step(2);
    w.takeEvents();
    sleeper->ring();
    w.step();
    EXPECT_EQ(w.takeEvents(), both);

    // Looks that move again wake every component.
    sleeper->idle = true;
    w.step(2);
    w.scene().setLooksStill(false);
    w.takeEvents();
    w.step();
    EXPECT_EQ(w.takeEvents(), both);
}

INSTANTIATE_TEST_SUITE_P(
    Order, RestDuringUpdates,
    ::testing::Values(WakeCase{"Later", true, {"switcher:update", "sleeper:update"}},
                      WakeCase{"Earlier", false, {"switcher:update"}}),
    [](const ::testing::TestParamInfo<WakeCase>& i) { return std::string(i.param.name); });

// What is kept of lookups by type, on an object and in its scene, follows every component added,
// destroyed on its own or with its object.
TEST(Lookups, KeptAnswersFollowTheComponents) {
    World w;
    GameObject& host = w.scene().createObject("Host");
    using Probes = std::vector<Probe*>;
    // Asked before there is one: the empty answers must not outlive the first probe.
    EXPECT_EQ(host.getComponent<Probe>(), nullptr);
    EXPECT_TRUE(w.scene().componentsOf<Probe>().empty());
    Probe& first = w.probe(host, "first");
    EXPECT_EQ(host.getComponent<Probe>(), &first);
    GameObject& other = w.scene().createObject("Other");
    Probe& second = w.probe(other, "second");
    // The scene lists components in the order they were created.
    EXPECT_EQ(w.scene().componentsOf<Probe>(), (Probes{&first, &second}));
    // Asking for the base type counts the probes as well.
    EXPECT_EQ(w.scene().componentsOf<Component>().size(), 2u);
    w.step();

    // The answers change with the call, before any frame has run, although the component is not
    // removed until the end of the step.
    host.destroyComponent(first);
    EXPECT_EQ(host.getComponent<Probe>(), nullptr);
    EXPECT_EQ(w.scene().componentsOf<Probe>(), (Probes{&second}));
    Probe& third = w.probe(host, "third");
    EXPECT_EQ(host.getComponent<Probe>(), &third);
    w.step();
    // The third probe sits on the older object but was created last, so it is the age of the
    // component and not of its object that sets the order.
    EXPECT_EQ(w.scene().componentsOf<Probe>(), (Probes{&second, &third}));

    // Gone with its object: after the frame no list holds it (it has been freed).
    w.scene().destroy(&other);
    w.step();
    EXPECT_EQ(w.scene().componentsOf<Probe>(), (Probes{&third}));
    EXPECT_EQ(host.getComponent<Probe>(), &third);
}

// Show/hide through the parent and the component's own switch; the probe sits on the child.
enum class Op { HideParent, ShowParent, HideChild, ShowChild, DisableProbe, EnableProbe };

struct ShowCase {
    const char* name;
    // Run one after another on a visible, started probe without a frame between them.
    std::vector<Op> ops;
    int enables; // including the first one when the probe was added
    int disables;
    bool active;
};

class ShowHide : public ::testing::TestWithParam<ShowCase> {};

// A component is active when it is enabled itself and its object and the parents above are shown.
// Hooks fire when that combined answer changes, not on each switch. In "SwitchedWhileHidden",
// hiding the parent gives the one disable, switching the probe off and on under it gives nothing,
// and showing the parent gives the second enable.
TEST_P(ShowHide, HooksFollowWhetherTheComponentIsActive) {
    const ShowCase& c = GetParam();
    World w;
    GameObject& parent = w.scene().createObject("Parent");
    GameObject& child = w.scene().createObject("Child", &parent);
    Probe& p = w.probe(child, "p");
    w.step();
    for (Op op : c.ops) {
        switch (op) {
        case Op::HideParent: parent.setShown(false); break;
        case Op::ShowParent: parent.setShown(true); break;
        case Op::HideChild: child.setShown(false); break;
        case Op::ShowChild: child.setShown(true); break;
        case Op::DisableProbe: p.setEnabled(false); break;
        case Op::EnableProbe: p.setEnabled(true); break;
        }
    }
    EXPECT_EQ(p.enables, c.enables);
    EXPECT_EQ(p.disables, c.disables);
    EXPECT_EQ(p.isActive(), c.active);
    EXPECT_EQ(child.activeInHierarchy(), parent.shown() && child.shown());
    int before = p.updates;
    w.step();
    // Activity decides about updates too: an active probe gets exactly one in the extra frame, an
    // inactive one none.
    EXPECT_EQ(p.updates - before, c.active ? 1 : 0);
    EXPECT_EQ(p.awakes, 1);
    EXPECT_EQ(p.starts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, ShowHide,
    ::testing::Values(ShowCase{"HideParent", {Op::HideParent}, 1, 1, false},
                      ShowCase{"HideParentTwice", {Op::HideParent, Op::HideParent}, 1, 1, false},
                      ShowCase{"HideAndShowParent", {Op::HideParent, Op::ShowParent}, 2, 1, true},
                      ShowCase{"HiddenChildStaysOff", {Op::HideChild, Op::HideParent, Op::ShowParent}, 1, 1, false},
                      ShowCase{"ChildHiddenWhileParentHidden",
                               {Op::HideParent, Op::HideChild, Op::ShowParent, Op::ShowChild}, 2, 1, true},
                      ShowCase{"DisabledStaysOff", {Op::DisableProbe, Op::HideParent, Op::ShowParent}, 1, 1, false},
                      ShowCase{"SwitchedWhileHidden",
                               {Op::HideParent, Op::DisableProbe, Op::EnableProbe, Op::ShowParent}, 2, 1, true},
                      ShowCase{"DisableAndEnable", {Op::DisableProbe, Op::EnableProbe}, 2, 1, true}),
    [](const auto& param) { return std::string(param.param.name); });

// The child itself is shown, but its parent was hidden before the probe was added. All hooks
// therefore wait, and showing the parent runs awake and enable within the call, leaving start to
// the next frame.
TEST(ShowHide, ComponentOnHiddenObjectWaitsToWakeAndStart) {
    World w;
    GameObject& parent = w.scene().createObject("Parent");
    parent.setShown(false);
    GameObject& child = w.scene().createObject("Child", &parent);
    Probe& p = w.probe(child, "p");
    w.step(3);
    EXPECT_EQ(p.awakes + p.enables + p.starts + p.updates, 0);
    EXPECT_FALSE(p.started());

    parent.setShown(true);
    EXPECT_EQ(w.takeEvents(), (Events{"p:awake", "p:enable"}));
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"p:start", "p:update"}));
}

// Unlike on a hidden object, the probe has already woken here, since its object was visible when
// it was added. Start is decided when the frame runs: being enabled for a moment between two
// frames is not enough. Once it has run, hiding and showing does not bring it back.
TEST(ShowHide, StartWaitsUntilTheComponentIsFirstActive) {
    World w;
    GameObject& host = w.scene().createObject("Host");
    Probe& p = w.probe(host, "p");
    p.setEnabled(false);
    w.step(2);
    EXPECT_EQ(p.starts, 0);
    EXPECT_EQ(p.updates, 0);

    // Switched on and off again within a frame: still not started.
    p.setEnabled(true);
    p.setEnabled(false);
    w.step();
    EXPECT_EQ(p.starts, 0);

    p.setEnabled(true);
    w.takeEvents();
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"p:start", "p:update"}));
    host.setShown(false);
    host.setShown(true);
    w.step();
    EXPECT_EQ(p.starts, 1);
}

// Find by path, by name and by tag over a small tree with hidden parts.
struct FindCase {
    const char* name;
    enum Kind { Find, FindAny, Tag } kind;
    const char* query;
    const char* expectedPath; // nullptr: nothing found
};

class Find : public ::testing::TestWithParam<FindCase> {};

// Two objects are called "Twin": a hidden one under Settings, created first, and a shown one
// directly under Menu. A plain find passes over the first and returns the second, while findAny
// takes the first although it lies deeper.
TEST_P(Find, ReturnsTheObjectAtThePathOrNothing) {
    const FindCase& c = GetParam();
    World w;
    Scene& s = w.scene();
    GameObject& canvas = s.createObject("Canvas");
    GameObject& menu = s.createObject("Menu", &canvas);
    GameObject& settings = s.createObject("Settings", &menu);
    s.createObject("ButtonMusic", &settings).setTag("music");
    GameObject& hidden = s.createObject("Hidden", &menu);
    s.createObject("Deep", &hidden).setTag("deep");
    // Deep itself stays shown, so the cases that miss it test that a hidden parent hides what lies
    // below.
    hidden.setShown(false);
    s.createObject("Twin", &settings).setShown(false);
    s.createObject("Twin", &menu).setTag("twin");
    s.createObject("Other");

    GameObject* found = nullptr;
    switch (c.kind) {
    case FindCase::Find: found = s.find(c.query); break;
    case FindCase::FindAny: found = s.findAny(c.query); break;
    case FindCase::Tag: found = s.findWithTag(c.query); break;
    }
    if (!c.expectedPath) {
        // The message is evaluated when the check fails, and then found is not null, so calling
        // path on it is fine.
        EXPECT_EQ(found, nullptr) << found->path();
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->path(), c.expectedPath);
    }
}

// A path may begin at any depth, as "Settings/ButtonMusic" does, but each further part must be a
// direct child of the one before. That is why "Menu/ButtonMusic" finds nothing although the button
// lies two levels below Menu.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, Find,
    ::testing::Values(
        FindCase{"PartialPath", FindCase::Find, "Settings/ButtonMusic", "Canvas/Menu/Settings/ButtonMusic"},
        FindCase{"FullPath", FindCase::Find, "Canvas/Menu/Settings/ButtonMusic", "Canvas/Menu/Settings/ButtonMusic"},
        FindCase{"BareName", FindCase::Find, "ButtonMusic", "Canvas/Menu/Settings/ButtonMusic"},
        FindCase{"Root", FindCase::Find, "Other", "Other"},
        FindCase{"WrongPath", FindCase::Find, "Menu/ButtonMusic", nullptr},
        FindCase{"Missing", FindCase::Find, "Settings/Missing", nullptr},
        FindCase{"HiddenSkipped", FindCase::Find, "Hidden", nullptr},
        FindCase{"BelowHiddenSkipped", FindCase::Find, "Deep", nullptr},
        FindCase{"HiddenFoundByFindAny", FindCase::FindAny, "Hidden", "Canvas/Menu/Hidden"},
        FindCase{"BelowHiddenFoundByFindAny", FindCase::FindAny, "Hidden/Deep", "Canvas/Menu/Hidden/Deep"},
        FindCase{"ShownTwinOverHiddenTwin", FindCase::Find, "Twin", "Canvas/Menu/Twin"},
        FindCase{"FirstTwinForFindAny", FindCase::FindAny, "Twin", "Canvas/Menu/Settings/Twin"},
        FindCase{"Tag", FindCase::Tag, "music", "Canvas/Menu/Settings/ButtonMusic"},
        FindCase{"TagBelowHiddenSkipped", FindCase::Tag, "deep", nullptr},
        FindCase{"TagMissing", FindCase::Tag, "none", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace quarro::test
