// The piece and character templates: every path builds, carries its behaviour and looks like its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/templates.h"
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "play/player.h"
#include "rules/cube.h"

namespace quarro {
namespace {

// Builds objects from the registered templates in a running engine and checks their components,
// meshes, materials, sounds and animation. SetUp registers the templates and loads an empty scene,
// and make() then instantiates a path into that active scene. Path and code tables drive the broad
// tests, while free helper functions read a colour, an arrow's direction or a whole pose back from
// what was built. Nothing is removed during a test, so each engine step runs every object that
// test has made so far.
class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTemplates(engine.templates());
        engine.scenes().add("t", [](Scene&) {});
        // Makes the scene active at once; make() dereferences activeScene() without a check, so
        // this has to come before the first call.
        engine.scenes().loadNow("t");
    }
    // Gives null for a path without a template, which MissingTemplateIsNothing relies on. Tests
    // that dereference the result straight away therefore need a registered path, or they crash
    // instead of failing.
    GameObject* make(const std::string& path) {
        return engine.templates().instantiate(*engine.activeScene(), path);
    }

    Engine engine;
};

// Codes of the pieces that carry Cube; the template path is "Prefabs/" plus the code. List each
// code once: pieces of a kind share their meshes, so a repeated code would make the symbol count
// in EachPieceKindHasItsOwnColourAndSymbol fall short of this list's size.
const std::vector<std::string> kPieceCodes = {"o", "f",  "d",  "b",  "bc", "l", "n", "t",  "td",
                                              "rm", "tm", "ra", "rb", "mt", "i", "s", "mr", "me"};

// The behaviour a path is expected to carry. A new value needs its own case in carries(),
// otherwise the check falls through to false.
enum class Behaviour { Cube, CubeTutorial, Player, PlayerTutorial, PlayerHint, PlayerFallTutorial };

struct PathCase {
    std::string path;
    Behaviour behaviour;
};

// Joins the 18 piece codes with the 8 tutorial, character and ghost paths, 26 cases in all. A new
// piece goes into kPieceCodes and anything else into the list below.
std::vector<PathCase> everyPath() {
    std::vector<PathCase> cases;
    for (const std::string& code : kPieceCodes) cases.push_back({"Prefabs/" + code, Behaviour::Cube});
    cases.insert(cases.end(), {{"Prefabs/o_tutorial", Behaviour::CubeTutorial},
                               {"Prefabs/f_tutorial", Behaviour::CubeTutorial},
                               {"Prefabs/k", Behaviour::Player},
                               {"Prefabs/m", Behaviour::Player},
                               {"Prefabs/m_tutorial", Behaviour::PlayerTutorial},
                               {"Prefabs/k_hint", Behaviour::PlayerHint},
                               {"Prefabs/m_hint", Behaviour::PlayerHint},
                               {"Prefabs/m_fall", Behaviour::PlayerFallTutorial}});
    return cases;
}

// The board and tutorial variants exclude each other here, so an object that carries both Cube and
// CubeTutorial fails under either value. The hint and fall cases ask only that their component is
// present.
bool carries(const GameObject& o, Behaviour b) {
    switch (b) {
    case Behaviour::Cube: return o.getComponent<Cube>() && !o.getComponent<CubeTutorial>();
    case Behaviour::CubeTutorial: return o.getComponent<CubeTutorial>() && !o.getComponent<Cube>();
    case Behaviour::Player: return o.getComponent<Player>() && !o.getComponent<PlayerTutorial>();
    case Behaviour::PlayerTutorial: return o.getComponent<PlayerTutorial>() && !o.getComponent<Player>();
    case Behaviour::PlayerHint: return o.getComponent<PlayerHint>() != nullptr;
    case Behaviour::PlayerFallTutorial: return o.getComponent<PlayerFallTutorial>() != nullptr;
    }
    // Each enumerator returns inside the switch; this line serves a value outside the enumeration
    // and gives the function a result on every path.
    return false;
}

TEST_F(TemplatesTest, EveryCataloguePathBuildsWithItsBehaviour) {
    for (const PathCase& c : everyPath()) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(engine.templates().has(c.path));
        GameObject* o = make(c.path);
        // An ASSERT leaves the whole test, not just this round of the loop, so the paths after the
        // first missing one are not tried. It has to stop here because the next line dereferences
        // the object.
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(carries(*o, c.behaviour));
        std::vector<MeshRenderer*> meshes;
        o->getComponentsInChildren(meshes);
        // Without this check an object with no renderers would pass, as the loop below would have
        // nothing to test.
        EXPECT_FALSE(meshes.empty());
        for (MeshRenderer* m : meshes) {
            ASSERT_TRUE(m->mesh);
            EXPECT_FALSE(m->mesh->indices.empty()) << m->object().path();
        }
    }
    engine.step(1.0f / 60); // the built trees wake and run a frame without trouble
}

TEST_F(TemplatesTest, MissingTemplateIsNothing) {
    // has() and instantiate() must agree about an unknown path: the first says no and the second
    // returns null instead of an empty object.
    EXPECT_FALSE(engine.templates().has("Prefabs/e"));
    EXPECT_EQ(make("Prefabs/e"), nullptr);
    EXPECT_EQ(make("Prefabs/zz"), nullptr);
}

// The body colour lives in the texture, so that the behaviour's flash and unflash may set the
// material colour itself; the kind is told by the texture's middle texel.
Color bodyColour(const CubeBase& cube) {
    const Sprite& s = *cube.bodyRenderer->material->texture;
    // Byte offset of the middle texel, with four bytes to a texel and rows of `width` texels. A 64
    // by 64 texture gives (32 * 64 + 32) * 4 = 8320.
    const size_t i = static_cast<size_t>((s.height / 2 * s.width + s.width / 2) * 4);
    // Packs red, green and blue into one number and leaves the fourth byte out: 255, 128, 0
    // becomes 0xFF8000.
    return Color::rgb((unsigned(s.rgba[i]) << 16) | (unsigned(s.rgba[i + 1]) << 8) | unsigned(s.rgba[i + 2]));
}

TEST_F(TemplatesTest, EachPieceKindHasItsOwnColourAndSymbol) {
    std::map<std::string, Color> colours;
    // Each symbol is held as its list of mesh addresses, so two kinds count as the same only when
    // they use the very same mesh objects in the same order. Separate meshes with equal shapes
    // count as different.
    std::set<std::vector<const MeshData*>> symbols;
    for (const std::string& code : kPieceCodes) {
        SCOPED_TRACE(code);
        GameObject* o = make("Prefabs/" + code);
        auto* cube = o->getComponent<Cube>();
        ASSERT_TRUE(cube && cube->bodyRenderer && cube->bodyRenderer->material->texture);
        EXPECT_EQ(cube->bodyRenderer->material->color, (Color{1, 1, 1, 1}));
        EXPECT_FALSE(cube->bodyRenderer->material->transparent());
        EXPECT_TRUE(cube->bodyRenderer->castsShadow);
        colours[code] = bodyColour(*cube);

        // The symbol sits on the top face, which is at the piece's origin height.
        GameObject* symbol = o->child("Symbol");
        ASSERT_NE(symbol, nullptr);
        // An empty list would skip the loop below and let a piece without a symbol pass.
        ASSERT_FALSE(cube->symbolRenderers.empty());
        for (const auto& r : cube->symbolRenderers) {
            ASSERT_TRUE(r);
            // With the top face at height 0, the part's origin has to lie above it while the
            // bottom of its mesh stays below 0.05. Together the two checks keep the symbol from
            // sinking into the piece or floating over it.
            EXPECT_GT(r->object().worldPosition().y, 0.0f);
            EXPECT_LT(r->object().worldPosition().y + r->mesh->boundsMin.y, 0.05f);
        }
        std::vector<const MeshData*> meshes;
        for (const auto& r : cube->symbolRenderers) meshes.push_back(r->mesh.get());
        symbols.insert(meshes);
    }
    // The set drops equal entries, so its size reaches the number of codes only if no two kinds
    // have the same symbol.
    EXPECT_EQ(symbols.size(), kPieceCodes.size()) << "two kinds share a symbol";
    for (auto a = colours.begin(); a != colours.end(); ++a)
        for (auto b = std::next(a); b != colours.end(); ++b) {
            // Sum of the three channel differences, taken once for each pair because b starts
            // after a. Differences of 0.02 in red and 0.03 in green give 0.05, which passes the
            // 0.04 limit.
            const float d = std::abs(a->second.r - b->second.r) + std::abs(a->second.g - b->second.g) +
                            std::abs(a->second.b - b->second.b);
            EXPECT_GT(d, 0.04f) << a->first << " and " << b->first << " look alike";
        }
}

TEST_F(TemplatesTest, PieceTopFaceCarriesAStandingCharacter) {
    GameObject* piece = make("Prefabs/o");
    GameObject* vessa = make("Prefabs/m");
    // The figure's origin is half a unit above its soles, so a height of 0.5 puts the shoes on the
    // top face at 0.
    vessa->localPosition = {0, 0.5f, 0};
    // Lets both objects wake and run a frame before they are measured.
    engine.step(1.0f / 60);
    const CubeBase& cube = *piece->getComponent<Cube>();
    const MeshRenderer& body = *cube.bodyRenderer;
    // Adds a bound in the mesh's own space to a world height, which is right as long as the body
    // is neither scaled nor tilted.
    const float top = body.object().worldPosition().y + body.mesh->boundsMax.y;
    const float bottom = body.object().worldPosition().y + body.mesh->boundsMin.y;
    EXPECT_NEAR(top, 0.0f, 1e-4f);
    EXPECT_NEAR(top - bottom, 0.35f, 1e-3f);
    EXPECT_NEAR(body.mesh->boundsMax.x - body.mesh->boundsMin.x, 0.94f, 1e-3f);

    // The lowest point of the standing figure is its shoes, on the top face.
    std::vector<MeshRenderer*> parts;
    vessa->getComponentsInChildren(parts);
    // The limits start the wrong way round so that the first vertex replaces both.
    float lowest = 1e9f, highest = -1e9f;
    for (MeshRenderer* r : parts) {
        // Every vertex goes through the part's world matrix, because limbs may be turned and the
        // bounds of an unturned mesh would then give the wrong height.
        const Mat4 m = r->object().worldMatrix();
        for (const Vec3& p : r->mesh->positions) {
            lowest = std::min(lowest, m.transformPoint(p).y);
            highest = std::max(highest, m.transformPoint(p).y);
        }
    }
    EXPECT_NEAR(lowest, 0.0f, 0.02f);
    // Accepts a figure between 0.7 and 0.9 units tall, measured from the soles to the highest
    // vertex.
    EXPECT_NEAR(highest - lowest, 0.8f, 0.1f);
}

// The arrow's tip is one point; its tail end is wide.
void expectArrowTowardMinusZ(const MeshRenderer& arrow) {
    const Mat4 m = arrow.object().worldMatrix();
    // The arrow must sit exactly two levels below the piece, as in "Symbol/Arrow": its grandparent
    // is taken as the piece's root. Subtracting that position makes the test independent of where
    // the piece stands.
    const Vec3 origin = arrow.object().parent()->parent()->worldPosition();
    std::vector<Vec3> pts;
    for (const Vec3& p : arrow.mesh->positions) pts.push_back(m.transformPoint(p) - origin);
    auto [lo, hi] = std::minmax_element(pts.begin(), pts.end(), [](Vec3 a, Vec3 b) { return a.z < b.z; });
    const float minZ = lo->z, maxZ = hi->z;
    // Width in x of the points within 0.01 of the given z. A tail with corners at x -0.15 and 0.15
    // gives 0.3, and a single tip point gives 0. Callers pass the z of a real point, so at least
    // one point matches and the starting values of a and b are replaced.
    auto spreadNear = [&](float z) {
        float a = 1e9f, b = -1e9f;
        for (const Vec3& p : pts)
            if (std::abs(p.z - z) < 0.01f) {
                a = std::min(a, p.x);
                b = std::max(b, p.x);
            }
        return b - a;
    };
    EXPECT_LT(spreadNear(minZ), 0.02f) << "no single tip toward -z";
    EXPECT_GT(spreadNear(maxZ), 0.1f) << "the tail toward +z is not wide";
    // The tip must also lie well past the piece's centre; a correctly shaped arrow sitting wholly
    // on the +z side fails here.
    EXPECT_LT(minZ, -0.2f);
}

TEST_F(TemplatesTest, IceAndSlideArrowsPointDownTheBoardUntilTurned) {
    for (const char* code : {"i", "s"}) {
        SCOPED_TRACE(code);
        GameObject* o = make(std::string("Prefabs/") + code);
        GameObject* arrow = o->find("Symbol/Arrow");
        ASSERT_NE(arrow, nullptr);
        expectArrowTowardMinusZ(*arrow->getComponent<MeshRenderer>());

        // The board turns a piece 90 degrees for LEFT: the arrow then points to -x.
        o->localEuler = {0, 90, 0};
        // Read after the piece has been turned, since the arrow gets the turn through its parents.
        // A quarter turn about y takes a tip at (0, 0, -0.3) to (-0.3, 0, 0).
        const Mat4 m = arrow->worldMatrix();
        float minX = 1e9f;
        Vec3 tip{};
        for (const Vec3& p : arrow->getComponent<MeshRenderer>()->mesh->positions) {
            const Vec3 w = m.transformPoint(p);
            // Keeps the vertex furthest toward -x, which should be the arrow's tip after the turn.
            // World positions serve as they are because the piece was not moved from the origin.
            if (w.x < minX) {
                minX = w.x;
                tip = w;
            }
        }
        EXPECT_LT(minX, -0.2f);
        // The tip has to stay on the piece's centre line; an arrow pointing diagonally could pass
        // the x check alone.
        EXPECT_NEAR(tip.z, 0.0f, 0.02f);
    }
}

TEST_F(TemplatesTest, PiecesOfAKindShareMeshesButNotMaterials) {
    // Kind "d" is used because it is the one that also carries originalMaterial, so both materials
    // of a piece can be compared.
    GameObject* a = make("Prefabs/d");
    GameObject* b = make("Prefabs/d");
    const auto& ca = *a->getComponent<Cube>();
    const auto& cb = *b->getComponent<Cube>();
    // These compare pointers, not contents. One mesh can serve all pieces of a kind because it
    // stays the same, but a behaviour sets its material's colour, and on a shared material a flash
    // of one piece would show on the others.
    EXPECT_EQ(ca.bodyRenderer->mesh, cb.bodyRenderer->mesh);
    EXPECT_NE(ca.bodyRenderer->material, cb.bodyRenderer->material);
    ASSERT_TRUE(ca.originalMaterial && cb.originalMaterial);
    EXPECT_NE(ca.originalMaterial, cb.originalMaterial);
    // Both materials are white, so the texture is what tells the two looks apart.
    EXPECT_NE(ca.originalMaterial->texture, ca.bodyRenderer->material->texture) << "the hit look is the same";
    EXPECT_EQ(ca.originalMaterial->color, (Color{1, 1, 1, 1}));
    // The loop indexes both lists with one counter, so their lengths must match first.
    ASSERT_EQ(ca.symbolRenderers.size(), cb.symbolRenderers.size());
    for (size_t i = 0; i < ca.symbolRenderers.size(); ++i) {
        EXPECT_EQ(ca.symbolRenderers[i]->mesh, cb.symbolRenderers[i]->mesh);
        EXPECT_NE(ca.symbolRenderers[i]->material, cb.symbolRenderers[i]->material);
    }
}

// What each kind's behaviour reaches for: its effects and its sound.
TEST_F(TemplatesTest, PiecesCarryTheEffectsAndSoundsOfTheirKind) {
    // The kinds that have a sound of their own. The check below works both ways: a listed kind
    // without a sound fails, and so does an unlisted kind with one.
    const std::set<std::string> soundKinds = {"t", "b", "d", "rm", "n", "l", "i", "s", "mr", "mt"};
    for (const std::string& code : kPieceCodes) {
        SCOPED_TRACE(code);
        auto& cube = *make("Prefabs/" + code)->getComponent<Cube>();
        EXPECT_TRUE(cube.bornParticle);
        EXPECT_TRUE(cube.killParticle);
        EXPECT_EQ(bool(cube.pieceSound), soundKinds.count(code) == 1);
        if (cube.pieceSound) {
            EXPECT_TRUE(cube.pieceSound->clip);
        }
        // Each of these comparisons requires the part on its own kind and forbids it on the other
        // 17, so an effect attached to the wrong piece fails as surely as a missing one.
        EXPECT_EQ(bool(cube.finishParticle), code == "f");
        EXPECT_EQ(bool(cube.tutorialArrow), code == "f");
        EXPECT_EQ(bool(cube.doubleCubeChangeParticle), code == "d");
        EXPECT_EQ(bool(cube.originalMaterial), code == "d");
        EXPECT_EQ(bool(cube.transportEnterParticle), code == "t");
        EXPECT_EQ(bool(cube.transportExitParticle), code == "td");
        EXPECT_EQ(bool(cube.playerLockParticle), code == "l");
        EXPECT_EQ(bool(cube.iceParticle), code == "i");
        EXPECT_EQ(bool(cube.slideParticle), code == "s");
        EXPECT_EQ(bool(cube.reverseParticle), code == "mr");
        EXPECT_EQ(bool(cube.rbArrow), code == "ra");
        // No frame has run yet, so this and the health are the values a piece has straight after
        // it is built.
        EXPECT_TRUE(cube.introAnimationWaiting);
        EXPECT_EQ(cube.cubeInfo.health, 1);
    }
}

// Being linked and being shown are separate: these parts exist and are reachable from the
// behaviour as soon as the object is built, while their objects stay hidden.
TEST_F(TemplatesTest, HiddenPartsStayHiddenUntilCalledFor) {
    auto& lock = *make("Prefabs/l")->getComponent<Cube>();
    EXPECT_FALSE(lock.playerLockParticle->object().shown());
    EXPECT_TRUE(lock.playerLockParticle->looping);
    auto& record = *make("Prefabs/ra")->getComponent<Cube>();
    EXPECT_FALSE(record.rbArrow->shown());
    auto& finish = *make("Prefabs/f_tutorial")->getComponent<CubeTutorial>();
    ASSERT_TRUE(finish.tutorialArrow && finish.hintShowArrow);
    EXPECT_FALSE(finish.tutorialArrow->shown());
    EXPECT_FALSE(finish.hintShowArrow->shown());
}

struct CharacterCase {
    std::string path;
    bool hasBear;
};

TEST_F(TemplatesTest, CharactersAreWiredForTheirBehaviour) {
    for (const CharacterCase& c : {CharacterCase{"Prefabs/k", true}, CharacterCase{"Prefabs/m", false},
                                   CharacterCase{"Prefabs/m_tutorial", false}}) {
        SCOPED_TRACE(c.path);
        GameObject* o = make(c.path);
        // Asking for the base class finds Player and PlayerTutorial alike, so one loop covers
        // board and tutorial characters.
        auto* player = o->getComponent<PlayerBase>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->pInfo.code, c.path == "Prefabs/k" ? "k" : "m");
        EXPECT_EQ(player->pInfo.type, player->pInfo.code);
        EXPECT_EQ(bool(player->bearRenderer), c.hasBear);
        ASSERT_FALSE(player->playerRenderers.empty());
        std::set<const Material*> materials;
        // Collects distinct materials by address. Six renderers and a bear need seven entries; if
        // two of them shared a material the set would hold six, and fading one part would fade the
        // other too.
        for (const auto& r : player->playerRenderers) materials.insert(r->material.get());
        if (player->bearRenderer) materials.insert(player->bearRenderer->material.get());
        EXPECT_EQ(materials.size(), player->playerRenderers.size() + (c.hasBear ? 1 : 0))
            << "parts that fade share a material";

        std::vector<AudioSource*> sources;
        // The order found in the tree matters: the first three sources must be the die, walk and
        // breath sounds. Adding a source ahead of them in the template shifts the indexes and
        // breaks the checks below.
        o->getComponentsInChildren(sources);
        ASSERT_GE(sources.size(), 5u);
        EXPECT_EQ(player->dieAudio.get(), sources[0]);
        EXPECT_EQ(player->walkAudio.get(), sources[1]);
        EXPECT_EQ(player->breathAudio.get(), sources[2]);
        for (AudioSource* s : sources) EXPECT_TRUE(s->clip);
        // Null for the tutorial character, whose behaviour is not a Player, so the aSources list
        // is compared for the board characters only.
        if (auto* game = dynamic_cast<Player*>(player)) {
            ASSERT_EQ(game->aSources.size(), sources.size());
            for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(game->aSources[i].get(), sources[i]);
        }
        EXPECT_EQ(player->paused, c.path == "Prefabs/m_tutorial");
    }
}

// A snapshot of every animated part's transform, to see that a trigger moves something.
std::vector<float> pose(const GameObject& root) {
    std::vector<float> out;
    // Walks the tree with a stack. The visiting order depends only on the tree's structure, so two
    // snapshots of one unchanged object match index by index, which poseDistance needs.
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        // The root is left out, since moving it is the behaviour's work and not the animation's.
        // Every other object adds nine numbers, so ten parts give 90.
        if (o != &root)
            out.insert(out.end(), {o->localPosition.x, o->localPosition.y, o->localPosition.z, o->localEuler.x,
                                   o->localEuler.y, o->localEuler.z, o->localScale.x, o->localScale.y,
                                   o->localScale.z});
        for (const GameObject* c : o->children()) stack.push_back(c);
    }
    return out;
}

// Returns the largest difference of any single number, not a sum: {0, 10} against {0.01, 12} gives
// 2. Positions, angles and scales are compared alike, and if the lengths differ the extra numbers
// are ignored.
float poseDistance(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

TEST_F(TemplatesTest, EveryTriggerVisiblyMovesTheCharacter) {
    for (const char* path : {"Prefabs/k", "Prefabs/m", "Prefabs/k_hint", "Prefabs/m_fall"}) {
        for (const std::string& trigger : PlayerAnimKeys::all()) {
            SCOPED_TRACE(std::string(path) + " " + trigger);
            // A new object for each trigger, so that no state left by the previous trigger affects
            // the result.
            GameObject* o = make(path);
            // Runs one frame before the snapshot, so that waking up is not counted as movement
            // caused by the trigger.
            engine.step(1.0f / 60);
            const Vec3 rootBefore = o->localPosition;
            const std::vector<float> before = pose(*o);
            Animator* anim = o->getComponent<Animator>();
            ASSERT_NE(anim, nullptr);
            anim->setTrigger(trigger);
            float moved = 0;
            for (int i = 0; i < 30; ++i) {
                engine.step(1.0f / 60);
                // Keeps the largest distance over half a second. A short movement may be back at
                // rest by the last frame, and comparing only the end would miss it.
                moved = std::max(moved, poseDistance(before, pose(*o)));
            }
            EXPECT_GT(moved, 0.02f);
            // The behaviour moves and turns the root; the animations never touch it.
            EXPECT_EQ(o->localPosition, rootBefore);
            EXPECT_EQ(o->localEuler, (Vec3{}));
        }
    }
}

TEST_F(TemplatesTest, ShortStatesReturnToRestAndRestIsTheSameForEveryStart) {
    GameObject* o = make("Prefabs/m");
    engine.step(1.0f / 60);
    Animator& anim = *o->getComponent<Animator>();
    // Takes the name of the resting state from the animator itself, so renaming that state does
    // not affect the test.
    const std::string rest = anim.currentState();
    // Restarts the state before the snapshot, as is done again before each comparison, so that
    // both show the same moment of it.
    anim.play(rest);
    const std::vector<float> restPose = pose(*o);
    for (const std::string& trigger : {PlayerAnimKeys::ANIM_KEY_STOP, PlayerAnimKeys::ANIM_KEY_SLIDE_STOP,
                                       PlayerAnimKeys::ANIM_KEY_IDLE, PlayerAnimKeys::ANIM_KEY_SILLY}) {
        SCOPED_TRACE(trigger);
        anim.setTrigger(PlayerAnimKeys::ANIM_KEY_FALLING); // leave limbs somewhere else first
        for (int i = 0; i < 20; ++i) engine.step(1.0f / 60);
        anim.setTrigger(trigger);
        // Three seconds at 60 frames each, long enough for the triggered state to finish and lead
        // back to rest without another trigger.
        for (int i = 0; i < 60 * 3; ++i) engine.step(1.0f / 60);
        EXPECT_EQ(anim.currentState(), rest);
        anim.play(rest);
        EXPECT_LT(poseDistance(restPose, pose(*o)), 1e-4f) << "a limb kept another state's pose";
    }
}

TEST_F(TemplatesTest, GhostsAreTranslucentCopiesOfTheFigures) {
    for (const char* path : {"Prefabs/k_hint", "Prefabs/m_hint", "Prefabs/m_fall"}) {
        SCOPED_TRACE(path);
        GameObject* o = make(path);
        std::vector<MeshRenderer*> parts;
        o->getComponentsInChildren(parts);
        ASSERT_FALSE(parts.empty());
        for (MeshRenderer* r : parts) {
            // The alpha below has an effect only with a shader that blends, so the two are checked
            // together on each part.
            EXPECT_EQ(r->material->shader, Material::Shader::TransparentDiffuse);
            EXPECT_NEAR(r->material->color.a, 0.45f, 0.01f);
        }
        EXPECT_NE(o->getComponent<Animator>(), nullptr);
    }
    // The ghost has as many parts as its figure.
    std::vector<MeshRenderer*> ghost, board;
    // Compares the number of renderers only, so a part added to the figure but not to its ghost
    // shows up here.
    make("Prefabs/k_hint")->getComponentsInChildren(ghost);
    make("Prefabs/k")->getComponentsInChildren(board);
    EXPECT_EQ(ghost.size(), board.size());
    EXPECT_NE(make("Prefabs/k_hint")->getComponent<PlayerHint>()->playerAnim.get(), nullptr);
    EXPECT_NE(make("Prefabs/m_fall")->getComponent<PlayerFallTutorial>()->playerAnim.get(), nullptr);
}

} // namespace
} // namespace quarro
