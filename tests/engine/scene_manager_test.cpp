// Tests of scene switching: background loads held until allowed, unknown names, objects kept across scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"

namespace quarro::test {
namespace {

using Events = std::vector<std::string>;

// The old scene's probe "old" and, once switched, the new scene's probe "new" (its field set by the builder).
struct TwoScenes : World {
    // Steps one frame and throws its events away, so a test starts with the old probe already
    // running and an empty event list. Counts taken later therefore begin at zero: six more frames
    // give exactly six "old:update".
    TwoScenes()
        : World([](World& self, Scene& s) { self.probe(s.createObject("Old"), "old"); }) {
        // The builder runs when "next" is loaded, not here, and it captures this world. The field
        // gets its 5 after the probe has been added, so a probe that reads 5 in its awake proves
        // that waking waits for the builder to finish.
        engine.scenes().add("next", [this](Scene& s) { probe(s.createObject("New"), "new").field = 5; });
        step();
        takeEvents();
    }
};

TEST(SceneLoad, HeldSceneIsBuiltButWaitsUntilActivationIsAllowed) {
    TwoScenes w;
    Probe* old = w.scene().find("Old")->getComponent<Probe>();
    // The raw pointer dangles once the old scene is gone, so the test asks this handle instead,
    // which must then read as empty.
    Handle<Probe> oldRef(old);
    int dropped = 0;
    // Due 60 frames from now, long after the switch in the seventh frame, so the call is still
    // pending when its owner dies.
    w.engine.scheduler().invoke(*old, "later", 1.0f, [&] { ++dropped; });

    auto op = w.engine.scenes().loadAsync("next");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->allowSceneActivation);
    w.step();
    // A built but held scene reports 0.9; the value reaches 1 together with isDone, after the
    // switch.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    w.step(5);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(w.scene().name(), "t");
    EXPECT_EQ(w.countEvent("old:update"), 6);
    EXPECT_EQ(w.countEvent("new:awake"), 0) << "a held scene does not wake";
    w.takeEvents();

    // Set between frames, yet the old scene still gets its whole next update before it is torn
    // down.
    op->allowSceneActivation = true;
    w.step();
    // There is no "new:start" here: the new scene wakes and is enabled in the frame of the switch,
    // and starts in a later one.
    EXPECT_EQ(w.takeEvents(), (Events{"old:update", "old:disable", "old:destroy", "new:awake", "new:enable"}))
        << "the switch comes at the end of the frame, the old scene goes before the new one wakes";
    EXPECT_EQ(w.scene().name(), "next");
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(w.scene().find("New")->getComponent<Probe>()->fieldAtAwake, 5);

    // Sixty frames carry the clock past the moment the old scene's delayed call was due, so a call
    // that outlived its owner would show up in dropped.
    w.step(60);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(w.countEvent("new:start"), 1);
    EXPECT_EQ(w.countEvent("new:update"), 60);
}

TEST(SceneLoad, LoadByNameSwitchesAtTheEndOfTheFrame) {
    TwoScenes w;
    // Queues the switch and returns, so the current scene keeps its name until the frame has run.
    // From there the events match those of an allowed background load.
    w.engine.scenes().load("next");
    EXPECT_EQ(w.scene().name(), "t");
    w.step();
    EXPECT_EQ(w.takeEvents(), (Events{"old:update", "old:disable", "old:destroy", "new:awake", "new:enable"}));
    EXPECT_EQ(w.scene().name(), "next");
}

// Leaves something behind in its own scene as it goes, as a piece that drops debris would.
class LeavesDebris : public Component {
public:
    void onDisable() override { drop("Dust"); }
    void onDestroy() override { drop("Debris"); }

private:
    void drop(const char* name) {
        // The new objects carry this same component, so a teardown that went on to run the hooks
        // of everything added meanwhile would breed eight more per hook and never end.
        for (int i = 0; i < 8; ++i) scene().createObject(name).addComponent<LeavesDebris>();
    }
};

// Reaching the name check is the point: the teardown has to finish, and the new scene has to
// arrive, although the old one grows while it is being destroyed.
TEST(SceneLoad, TeardownHooksMayAddToTheSceneThatGoes) {
    TwoScenes w;
    w.scene().createObject("Crate").addComponent<LeavesDebris>();
    w.step();
    w.engine.scenes().load("next");
    w.step();
    EXPECT_EQ(w.scene().name(), "next");
}

enum class LoadKind { Load, LoadAsync, LoadNow };

class UnknownScene : public ::testing::TestWithParam<LoadKind> {};

// The three ways to load report an unknown name differently: loadAsync still returns an operation,
// already failed and done, loadNow returns false, and load leaves just the log line. In each case
// the old scene must carry on.
TEST_P(UnknownScene, IsLoggedAndTheSceneStays) {
    TwoScenes w;
    switch (GetParam()) {
    case LoadKind::Load: w.engine.scenes().load("nowhere"); break;
    case LoadKind::LoadAsync: {
        auto op = w.engine.scenes().loadAsync("nowhere");
        ASSERT_TRUE(op);
        EXPECT_TRUE(op->failed);
        EXPECT_TRUE(op->isDone);
        break;
    }
    case LoadKind::LoadNow: EXPECT_FALSE(w.engine.scenes().loadNow("nowhere")); break;
    }
    // Two frames give a wrongly queued switch time to happen before the scene is checked.
    w.step(2);
    EXPECT_TRUE(w.engine.log().contains("unknown scene: nowhere"));
    EXPECT_EQ(w.scene().name(), "t");
    EXPECT_EQ(w.countEvent("old:update"), 2);
    EXPECT_EQ(w.countEvent("old:destroy"), 0);
}

INSTANTIATE_TEST_SUITE_P(SceneLoad, UnknownScene, ::testing::Values(LoadKind::Load, LoadKind::LoadAsync, LoadKind::LoadNow));

// A single service keeps its own object across scene changes as soon as it wakes.
class KeepSelf : public Component {
public:
    void awake() override { engine().keepAcrossScenes(object()); }
};

enum class KeptBy { Runtime, OwnAwake, SceneBuilder };

class KeepAcrossScenes : public ::testing::TestWithParam<KeptBy> {};

// A kept root with two components and a child, so that every part of the tree must come along.
GameObject& buildService(World& w, Scene& s, bool keepsItself) {
    GameObject& root = s.createObject("Service");
    if (keepsItself) root.addComponent<KeepSelf>();
    w.probe(root, "svc");
    w.probe(s.createObject("Part", &root), "part");
    return root;
}

// Keeps the same tree by three routes: from outside on a live scene, from a component's own awake,
// and from the builder before anything wakes. The outcome must not depend on the route.
TEST_P(KeepAcrossScenes, KeptTreeLivesOnWokenAndUpdating) {
    KeptBy by = GetParam();
    World w([by](World& self, Scene& s) {
        if (by == KeptBy::OwnAwake) buildService(self, s, true);
        if (by == KeptBy::SceneBuilder) self.engine.keepAcrossScenes(buildService(self, s, false));
    });
    w.engine.scenes().add("next", [](Scene& s) { s.createObject("New"); });
    if (by == KeptBy::Runtime) w.engine.keepAcrossScenes(buildService(w, w.scene(), false));
    w.step(2);

    // The kept root has changed scenes: it is found in the persistent scene and no longer in the
    // current one, and its child has moved with it.
    GameObject* root = w.engine.persistentScene().findAny("Service");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(w.scene().findAny("Service"), nullptr);
    Handle<GameObject> rootRef(root);
    Probe* svc = root->getComponent<Probe>();
    Probe* part = root->find("Part")->getComponent<Probe>();
    EXPECT_EQ(&svc->scene(), &w.engine.persistentScene());
    EXPECT_EQ(&part->scene(), &w.engine.persistentScene());

    w.engine.scenes().load("next");
    w.step(3);
    ASSERT_EQ(w.scene().name(), "next");
    ASSERT_TRUE(rootRef);
    // Two frames before the load and three after make 5 updates, so no frame is lost in the
    // switch. One awake, one start and no disable show that the move does not restart the
    // components.
    for (Probe* p : {svc, part}) {
        EXPECT_EQ(p->awakes, 1);
        EXPECT_EQ(p->starts, 1);
        EXPECT_EQ(p->updates, 5);
        EXPECT_EQ(p->disables, 0);
    }
    EXPECT_EQ(w.countEvent("svc:destroy") + w.countEvent("part:destroy"), 0);
}

INSTANTIATE_TEST_SUITE_P(SceneLoad, KeepAcrossScenes,
                         ::testing::Values(KeptBy::Runtime, KeptBy::OwnAwake, KeptBy::SceneBuilder));

} // namespace
} // namespace quarro::test
