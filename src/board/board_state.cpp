// Taking a board's state from its objects and putting it back.
#include "board/board_state.h"

#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "rules/cube.h"

#include <map>

namespace quarro {
namespace {

// The waypoint records of one capture, each once, however many journeys share it. Boards hold few
// journeys at a time, so a list searched from the front does.
class WaypointTable {
  public:
    // The caller's list is emptied so that its indexes start at 0 together with `records_`;
    // clearing keeps its memory for the next capture.
    explicit WaypointTable(std::vector<BoardState::Waypoint>& out) : out_(out) { out_.clear(); }

    // Records are told apart by address, not by value: two records with the same cube id and
    // position get two entries, so a restore does not merge them. A null record gives -1 and adds
    // nothing.
    int32_t indexOf(const std::shared_ptr<CubeSource>& record) {
        if (!record) return -1;
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i] == record.get()) return static_cast<int32_t>(i);
        // Taken before both lists grow by one, so entry `index` of `out_` and of `records_`
        // describe the same record. Both pushes must stay together or later lookups give wrong
        // indexes.
        const auto index = static_cast<int32_t>(out_.size());
        out_.push_back({record->cubeId, record->position});
        records_.push_back(record.get());
        return index;
    }
    // A null record in the list keeps its place as -1, so the length and order of the journey
    // survive.
    void indicesOf(const CubeSourceList& list, std::vector<int32_t>& indices) {
        indices.clear();
        for (const auto& record : list)
            indices.push_back(indexOf(record));
    }

  private:
    std::vector<BoardState::Waypoint>& out_;
    // Addresses only, compared and never read through. They mean something only while the board
    // holds its records, so a table must not outlive the capture it was made for.
    std::vector<const CubeSource*> records_;
};

// Fresh records for a restore: the state stays reusable, and records shared at the capture are
// shared again.
class WaypointRecords {
  public:
    explicit WaypointRecords(const std::vector<BoardState::Waypoint>& waypoints) {
        records_.reserve(waypoints.size());
        for (const auto& w : waypoints)
            records_.push_back(std::make_shared<CubeSource>(w.cubeId, w.position));
    }
    // Two calls with one index return the same record, which is how a piece and its rider come to
    // share it again. Apart from the negative check the index is not tested: it must come from the
    // state whose waypoints built this table.
    std::shared_ptr<CubeSource> at(int32_t index) const {
        return index < 0 ? nullptr : records_[static_cast<size_t>(index)];
    }
    CubeSourceList listOf(const std::vector<int32_t>& indices) const {
        CubeSourceList list;
        list.reserve(indices.size());
        for (int32_t i : indices)
            list.push_back(at(i));
        return list;
    }

  private:
    std::vector<std::shared_ptr<CubeSource>> records_;
};

// Writes into the material object itself, so the change reaches every renderer that uses it. Which
// renderer uses which material is not touched here; `restorePiece` sees to that for a piece's
// body.
void putBack(const BoardState::Look& look) {
    if (!look.material) return;
    look.material->color = look.color;
    look.material->shader = look.shader;
    look.material->texture = look.texture;
    look.material->emission = look.emission;
}

// `look` made the look of `material` (nothing for no material) in place: a capture into a state
// that held the same look copies no shared pointer.
void setLook(BoardState::Look& look, const std::shared_ptr<Material>& material) {
    if (look.material != material) look.material = material;
    if (material) {
        look.color = material->color;
        look.shader = material->shader;
        if (look.texture != material->texture) look.texture = material->texture;
        look.emission = material->emission;
    } else {
        look.color = {};
        look.shader = Material::Shader::Opaque;
        look.texture.reset();
        look.emission = {};
    }
}

// The looks of a capture, written over the ones the state held.
class LookList {
  public:
    explicit LookList(std::vector<BoardState::Look>& looks) : looks_(looks) {}
    ~LookList() { looks_.resize(n_); }
    LookList(const LookList&) = delete;
    LookList& operator=(const LookList&) = delete;
    void add(const std::shared_ptr<Material>& material) {
        if (n_ == looks_.size()) looks_.emplace_back();
        setLook(looks_[n_++], material);
    }
    void add(const Handle<MeshRenderer>& renderer) {
        if (renderer && renderer->material) add(renderer->material);
    }

  private:
    std::vector<BoardState::Look>& looks_;
    size_t n_ = 0;
};

void captureCharacter(const Handle<GameObject>& object, const PlayerBase& p, WaypointTable& waypoints,
                      BoardState::Character& c) {
    static_cast<PlayerState&>(c) = p;
    if (c.object != object) c.object = object;
    c.shown = object->shown();
    c.localPosition = object->localPosition;
    c.localEuler = object->localEuler;
    waypoints.indicesOf(p.cubeMoveDestinationList, c.rideWaypoints);
    c.rideCurrent = waypoints.indexOf(p.cubeMoveCurrentDestination);
    c.moveCounter.reset();
    if (const auto* player = dynamic_cast<const Player*>(&p)) c.moveCounter = player->moveCounter;
    LookList looks(c.looks);
    for (const auto& body : p.playerRenderers)
        looks.add(body);
    looks.add(p.bearRenderer);
}

void restoreCharacter(const BoardState::Character& c, PlayerBase& p, const WaypointRecords& records,
                      Engine& engine) {
    GameObject& object = *c.object;
    object.localPosition = c.localPosition;
    object.localEuler = c.localEuler;
    static_cast<PlayerState&>(p) = c;
    p.cubeMoveDestinationList = records.listOf(c.rideWaypoints);
    p.cubeMoveCurrentDestination = records.at(c.rideCurrent);
    if (auto* player = dynamic_cast<Player*>(&p); player && c.moveCounter) player->moveCounter = *c.moveCounter;
    for (const auto& look : c.looks)
        putBack(look);
    // A jump's delayed start belongs to the step being taken back.
    engine.scheduler().cancel(p, "setPlayerCurrentTrigger");
    if (p.playerAnim) p.playerAnim->setTrigger(c.walking ? c.ANIM_CURRENT_MOVEMENT_KEY : PlayerAnimKeys::ANIM_KEY_STOP);
    if (!c.walking) p.stopWakingAudio();
    object.setShown(c.shown);
}

void capturePiece(GameObject* object, const CubeBase& cube, WaypointTable& waypoints, BoardState::Piece& s) {
    static_cast<CubeState&>(s) = cube;
    if (s.object.get() != object) s.object = Handle<GameObject>(object);
    s.shown = object->shown();
    s.localPosition = object->localPosition;
    s.localEuler = object->localEuler;
    s.cubeId = cube.cubeInfo.cubeId;
    s.health = cube.cubeInfo.health;
    s.visible = cube.cubeInfo.visible;
    s.vanished = cube.vanished();
    waypoints.indicesOf(cube.destinationList, s.travelWaypoints);
    s.travelCurrent = waypoints.indexOf(cube.currentDestination);
    // The body's material, also before a hidden piece has started and taken it up.
    {
        LookList looks(s.looks);
        looks.add(cube.bodyRenderer ? cube.bodyRenderer->material : cube.cubeMaterialRenderer);
        for (const auto& symbol : cube.symbolRenderers)
            looks.add(symbol);
    }
    s.lockEffectShown = false;
    s.lockEffectPlaying = false;
    if (cube.playerLockParticle) {
        s.lockEffectShown = cube.playerLockParticle->object().shown();
        s.lockEffectPlaying = cube.playerLockParticle->isPlaying();
    }
    s.recordArrowShown.reset();
    if (const Handle<GameObject>* arrow = cube.recordArrow(); arrow && *arrow) s.recordArrowShown = (*arrow)->shown();
}

void restorePiece(const BoardState::Piece& s, CubeBase& cube, const WaypointRecords& records,
                  void (*setVanished)(CubeBase&, bool)) {
    GameObject& object = *s.object;
    object.localPosition = s.localPosition;
    object.localEuler = s.localEuler;
    static_cast<CubeState&>(cube) = s;
    cube.cubeInfo.health = s.health;
    cube.cubeInfo.visible = s.visible;
    setVanished(cube, s.vanished);
    cube.destinationList = records.listOf(s.travelWaypoints);
    cube.currentDestination = records.at(s.travelCurrent);
    for (const auto& look : s.looks)
        putBack(look);
    if (s.looks.front().material) {
        cube.cubeMaterialRenderer = s.looks.front().material;
        if (cube.bodyRenderer) cube.bodyRenderer->material = cube.cubeMaterialRenderer;
    }
    object.setShown(s.shown);
    if (cube.playerLockParticle) {
        cube.playerLockParticle->object().setShown(s.lockEffectShown);
        if (s.lockEffectPlaying && !cube.playerLockParticle->isPlaying()) cube.playerLockParticle->play();
        if (!s.lockEffectPlaying && cube.playerLockParticle->isPlaying()) cube.playerLockParticle->stop();
    }
    if (const Handle<GameObject>* arrow = cube.recordArrow(); arrow && *arrow && s.recordArrowShown)
        (*arrow)->setShown(*s.recordArrowShown);
}

} // namespace

void BoardState::setVanished(CubeBase& cube, bool vanished) {
    cube.gone_ = vanished;
    // A piece put back may have something to do again; one with nothing to do would only rest
    // again in its next update.
    if (cube.busy()) cube.wake();
}

bool BoardState::Look::operator==(const Look& o) const {
    return color == o.color && shader == o.shader && emission == o.emission && texture == o.texture;
}

BoardState BoardState::capture(const BoardController& board) {
    BoardState state;
    captureInto(board, state);
    return state;
}

void BoardState::captureInto(const BoardController& board, BoardState& state) {
    state.level_ = board.loadedLevel;
    WaypointTable waypoints(state.waypoints_);
    size_t characters = 0;
    for (const auto& object : board.playerCubes)
        if (object)
            if (const auto* p = object->getComponent<PlayerBase>()) {
                if (characters == state.characters_.size()) state.characters_.emplace_back();
                captureCharacter(object, *p, waypoints, state.characters_[characters++]);
            }
    state.characters_.resize(characters);
    size_t pieces = 0;
    if (board.platform)
        for (GameObject* child : board.platform->children())
            if (const auto* cube = child->getComponent<CubeBase>()) {
                if (pieces == state.pieces_.size()) state.pieces_.emplace_back();
                capturePiece(child, *cube, waypoints, state.pieces_[pieces++]);
            }
    state.pieces_.resize(pieces);
    state.gridHeight_ = board.platformCubes.height();
    state.gridWidth_ = board.platformCubes.width();
    // Cells the state held already are left as they are: a handle copied costs a shared count.
    state.grid_.resize(static_cast<size_t>(state.gridHeight_) * static_cast<size_t>(state.gridWidth_));
    size_t i = 0;
    for (int32_t r = 0; r < state.gridHeight_; ++r)
        for (int32_t c = 0; c < state.gridWidth_; ++c, ++i)
            if (const Handle<GameObject>& cell = board.platformCubes.at(r, c); state.grid_[i] != cell)
                state.grid_[i] = cell;
    state.deletedCubes_ = board.deletedCubes;
    state.moveConflict_ = board.moveConflict;
    state.cubeMovingList_ = board.cubeMovingList;
    state.loadedHint_ = board.loadedHint;
}

// The level is compared by pointer, so a board rebuilt from an equal level is refused too. Objects
// on the board that the state does not hold are not looked for, and `restore` leaves them as they
// are.
bool BoardState::restorableInto(const BoardController& board) const {
    if (board.loadedLevel != level_) return false;
    if (board.platformCubes.height() != gridHeight_ || board.platformCubes.width() != gridWidth_) return false;
    for (const auto& c : characters_)
        if (!c.object || !c.object->getComponent<PlayerBase>()) return false;
    for (const auto& p : pieces_)
        if (!p.object || !p.object->getComponent<CubeBase>()) return false;
    return true;
}

bool BoardState::restore(BoardController& board) const { return restore(board, nullptr); }

bool BoardState::restore(BoardController& board, const BoardState& onBoard) const { return restore(board, &onBoard); }

namespace {

// Whether putting `want` back can leave the piece as `now` has it: the same values and the same
// material objects, and nothing under way (no journey, whose waypoint records are shared, no
// fade, blow or flash, which would want the frames to wake it).
bool standsAsIs(const BoardState::Piece& want, const BoardState::Piece& now) {
    if (want.object != now.object || want.falling || want.killing || want.cubeHideAnim || want.moving ||
        want.isFlashing || !want.travelWaypoints.empty() || want.travelCurrent >= 0)
        return false;
    if (!(want == now)) return false;
    for (size_t i = 0; i < want.looks.size(); ++i)
        if (want.looks[i].material != now.looks[i].material) return false;
    return true;
}

} // namespace

bool BoardState::restore(BoardController& board, const BoardState* onBoard) const {
    if (!restorableInto(board)) return false;
    const WaypointRecords records(waypoints_);
    for (const auto& c : characters_)
        restoreCharacter(c, *c.object->getComponent<PlayerBase>(), records, board.engine());
    const bool same = onBoard && onBoard->pieces_.size() == pieces_.size();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (same && standsAsIs(p, onBoard->pieces_[i])) continue;
        restorePiece(p, *p.object->getComponent<CubeBase>(), records, &BoardState::setVanished);
    }
    size_t i = 0;
    for (int32_t r = 0; r < gridHeight_; ++r)
        for (int32_t c = 0; c < gridWidth_; ++c)
            if (Handle<GameObject>& cell = board.platformCubes.at(r, c); cell != grid_[i++]) cell = grid_[i - 1];
    board.deletedCubes = deletedCubes_;
    board.moveConflict = moveConflict_;
    board.cubeMovingList = cubeMovingList_;
    board.loadedHint = loadedHint_;
    return true;
}

namespace {

// What one allocation costs beside the bytes asked for: the allocator's header and its rounding.
constexpr size_t kAllocationOverhead = 16;
// Texts this short live inside the string itself.
constexpr size_t kInlineText = 15;

template <typename T>
size_t listBytes(const std::vector<T>& list) {
    return list.empty() ? 0 : list.size() * sizeof(T) + kAllocationOverhead;
}

size_t textBytes(const std::string& text) {
    return text.size() > kInlineText ? text.size() + 1 + kAllocationOverhead : 0;
}

size_t textsBytes(const std::vector<std::string>& texts) {
    size_t bytes = listBytes(texts);
    for (const std::string& text : texts)
        bytes += textBytes(text);
    return bytes;
}

} // namespace

size_t BoardState::heapBytes() const {
    size_t bytes = listBytes(characters_) + listBytes(pieces_) + listBytes(waypoints_) + listBytes(grid_) +
                   listBytes(deletedCubes_) + listBytes(moveConflict_) + listBytes(cubeMovingList_) +
                   textsBytes(loadedHint_);
    for (const Character& c : characters_)
        bytes += textBytes(c.ANIM_CURRENT_MOVEMENT_KEY) + textsBytes(c.animationList) + listBytes(c.moveQueue) +
                 listBytes(c.temporaryMoveQueue) + listBytes(c.recordRouteList) + listBytes(c.rideWaypoints) +
                 listBytes(c.looks);
    for (const Piece& p : pieces_)
        bytes += listBytes(p.travelWaypoints) + listBytes(p.looks);
    for (const DeletedCube& d : deletedCubes_)
        bytes += textBytes(d.cubeCode);
    return bytes;
}

BoardState BoardState::withoutLooks() const {
    BoardState copy = *this;
    for (Character& c : copy.characters_)
        c.looks.clear();
    for (Piece& p : copy.pieces_)
        p.looks.clear();
    return copy;
}

// The result carries this state's values on the other board's objects. The levels themselves are
// not compared; only grid sizes, the number of characters and the ids reveal a mismatch.
std::optional<BoardState> BoardState::transplantedOnto(const BoardState& other) const {
    if (gridHeight_ != other.gridHeight_ || gridWidth_ != other.gridWidth_ ||
        characters_.size() != other.characters_.size())
        return std::nullopt;
    BoardState out;
    // The other board's level record, because `restorableInto` will compare it with that board's
    // own.
    out.level_ = other.level_;
    // Copied whole and in order, so the indexes in this state's characters and pieces keep their
    // meaning without being translated.
    out.waypoints_ = waypoints_;
    out.gridHeight_ = gridHeight_;
    out.gridWidth_ = gridWidth_;
    out.deletedCubes_ = deletedCubes_;
    out.cubeMovingList_ = cubeMovingList_;
    out.loadedHint_ = loadedHint_;

    std::map<int32_t, const Character*> otherCharacters;
    // `emplace` keeps the first character of an id and ignores a later one with the same id. The
    // pointers lead into `other`, which is not changed here.
    for (const Character& c : other.characters_)
        otherCharacters.emplace(c.pInfo.playerId, &c);
    for (const Character& c : characters_) {
        const auto found = otherCharacters.find(c.pInfo.playerId);
        if (found == otherCharacters.end()) return std::nullopt;
        Character moved = c;
        moved.object = found->second->object;
        // This state's looks belong to the first board's materials, or were removed by
        // `withoutLooks`. The result therefore shows the look the character had when `other` was
        // captured.
        moved.looks = found->second->looks;
        out.characters_.push_back(std::move(moved));
    }

    std::map<int32_t, const Piece*> otherPieces;
    for (const Piece& p : other.pieces_)
        otherPieces.emplace(p.cubeId, &p);
    // Identities of this state's pieces, by address only.
    std::map<const GameObject*, Handle<GameObject>> objectOf;
    // The ids taken over from this state; the loop after next uses them to find the pieces only
    // the other board has.
    std::map<int32_t, bool> held;
    for (const Piece& p : pieces_) {
        const auto found = otherPieces.find(p.cubeId);
        if (found == otherPieces.end()) return std::nullopt;
        Piece moved = p;
        moved.object = found->second->object;
        moved.looks = found->second->looks;
        // Links a piece's address on the first board to its counterpart, so that the grid and the
        // conflict list can be translated below. All pieces must be entered before `mapped` is
        // used.
        objectOf.emplace(p.object.get(), moved.object);
        held[p.cubeId] = true;
        out.pieces_.push_back(std::move(moved));
    }
    // A restore changes only the objects listed in the state, so a piece left out would stay
    // standing on the other board. If this state holds ids 1 and 2 and the other 1, 2 and 3, piece
    // 3 is added as hidden, dead and vanished, with health 0.
    for (const Piece& p : other.pieces_) {
        if (held.contains(p.cubeId)) continue;
        Piece gone = p;
        gone.shown = false;
        gone.isDied = true;
        gone.falling = false;
        gone.killing = false;
        gone.moving = false;
        gone.vanished = true;
        gone.health = 0;
        out.pieces_.push_back(std::move(gone));
    }
    // Three outcomes: an empty handle stays an empty handle, a known object gives its counterpart,
    // and an unknown one gives `nullopt`, on which the callers give up the whole transplant. An
    // empty cell is thus not mistaken for a failure.
    auto mapped = [&](const Handle<GameObject>& object) -> std::optional<Handle<GameObject>> {
        if (!object.get()) return Handle<GameObject>();
        const auto found = objectOf.find(object.get());
        if (found == objectOf.end()) return std::nullopt;
        return found->second;
    };
    for (const Handle<GameObject>& cell : grid_) {
        std::optional<Handle<GameObject>> m = mapped(cell);
        if (!m) return std::nullopt;
        out.grid_.push_back(*m);
    }
    // Translated like the grid, because these handles also name objects of the first board.
    for (const Handle<GameObject>& pushed : moveConflict_) {
        std::optional<Handle<GameObject>> m = mapped(pushed);
        if (!m) return std::nullopt;
        out.moveConflict_.push_back(*m);
    }
    return out;
}

} // namespace quarro
