// What an arrival on a cell means: a fall, the piece's events, the next movement kind, the piece kind's
// action and the finish rule; and the lock rule that hands control from one character to the other.
#include "engine/effects.h"
#include "play/player.h"
#include "rules/board_rules.h"
#include "rules/cube.h"

namespace quarro {
namespace {

void play(const Handle<ParticleEffect>& effect) {
    if (effect) effect->play();
}

} // namespace

void BoardRules::playCubeSound(const CubeBase& cube) const {
    if (audioSoundOpen && cube.cubeAudio) cube.cubeAudio->play();
}

void BoardRules::checkGameStatus(const PlayerInfo& pInfo) {
    if (!resolving_.empty() || !arrivalsAsked_.empty()) {
        // Asked by an event of the arrival being resolved: it follows once that event is done.
        arrivalsAsked_.push_back(pInfo.playerId);
        return;
    }
    beginResolution(pInfo.playerId);
    while (!resolving_.empty()) {
        Resolution& current = resolving_.back();
        if (current.nextEvent < current.events->size()) {
            const LevelCubeEventDO& event = (*current.events)[current.nextEvent++];
            runEvent(event, *current.character, *current.player);
            for (const int32_t asked : std::exchange(arrivalsAsked_, {}))
                beginResolution(asked);
            continue;
        }
        // The events may have moved or killed the character, or taken the piece away; the rest of
        // the resolution still belongs to the piece that was reached.
        const Resolution done = current;
        resolving_.pop_back();
        setMovementKind(*done.cube, *done.player);
        arrivalAction(*done.cube, *done.player);
        for (const int32_t asked : std::exchange(arrivalsAsked_, {}))
            beginResolution(asked);
    }
    resolvedInChain_.clear();
}

void BoardRules::beginResolution(int32_t playerId) {
    GameObject* character = findPlayer(playerId);
    PlayerBase* playerScript = character ? character->getComponent<PlayerBase>() : nullptr;
    if (!playerScript) return;
    const PlayerInfo& pInfo = playerScript->pInfo;

    // Off the board, into a gap, onto a piece that broke or onto one not revealed yet: a fall.
    CubeBase* cube = getCubeFromPositionIndex(pInfo.x, pInfo.y);
    if (!cube || cube->isDied || !cube->object().shown()) {
        playerScript->die();
        return;
    }
    // Pieces that take no blow (a repeat-B piece while a record piece stands) can send a character
    // round in a circle of transfers. Back on a piece with no blow dealt since its last arrival, nothing
    // has changed and the circle would never end: the character stays there. A circle through pieces that
    // wear down ends by itself, as they break.
    const auto [last, first] =
        resolvedInChain_.try_emplace({pInfo.playerId, cube->cubeInfo.cubeId}, blowsDealt_);
    if (!first && std::exchange(last->second, blowsDealt_) == blowsDealt_) {
        engine().log().write("Board: the transfers of character " + std::to_string(pInfo.playerId) +
                             " run in a circle; it stays on piece " + std::to_string(cube->cubeInfo.cubeId));
        return;
    }
    // Holding the list keeps it alive whatever the events do to the board.
    resolving_.push_back({cube, character, playerScript, cube->cubeInfo.events});
}

void BoardRules::runEvent(const LevelCubeEventDO& event, GameObject& character, PlayerBase& playerScript) {
    {
        const std::string& type = event.type;
        if (type == "CREATE_BOX")
            openConnectedCubes(event.target);
        else if (type == "CREATE_PLAYER")
            openConnectedPlayers(event.target);
        else if (type == "REMOVE")
            removeObjectCube(event.target);
        else if (type == "TRANSPORT") {
            // A transport without a destination goes nowhere.
            if (!event.target.empty()) moveTransferDestionation(event.target.front(), character);
        } else if (type == "MOVE_PLAYER")
            movePlayerAuto(event.route, character);
        else if (type == "RECORD")
            playerScript.startRecordPlayerMove();
        else if (type == "REPLAY")
            playerScript.stopAndReplayPlayerMove();
        else if (type == "MOVE_BOX") {
            if (!event.target.empty()) moveCube(event.target.front(), event.dest);
        }
    }
}

void BoardRules::setMovementKind(CubeBase& cube, PlayerBase& playerScript) {
    const std::string& code = cube.cubeInfo.cubeCode;
    Cube* gameCube = playsArrivalEffects() ? dynamic_cast<Cube*>(&cube) : nullptr;
    if (code == "i") {
        playerScript.setCurrentAnimationStateSliding();
        if (gameCube) {
            play(gameCube->iceParticle);
            playCubeSound(cube);
        }
    } else if (code == "s") {
        playerScript.setCurrentAnimationStateJump();
        if (gameCube) {
            play(gameCube->slideParticle);
            playCubeSound(cube);
        }
    } else {
        playerScript.setCurrentAnimationStateWalking();
    }
}

void BoardRules::arrivalAction(CubeBase& cube, PlayerBase& playerScript) {
    const std::string& code = cube.cubeInfo.cubeCode;
    Cube* gameCube = playsArrivalEffects() ? dynamic_cast<Cube*>(&cube) : nullptr;
    if (code == "n" || code == "b" || code == "rm") {
        playCubeSound(cube);
    } else if (code == "ra") {
        enableRecodPanel();
    } else if (code == "rb") {
        disableRecordPanel();
        GameObject* record = hasRecordObject();
        const Cube* recordCube = record && playsArrivalEffects() ? record->getComponent<Cube>() : nullptr;
        if (recordCube && recordCube->rbArrow) recordCube->rbArrow->setShown(true);
    } else if (code == "t") {
        play(cube.transportEnterParticle);
        playCubeSound(cube);
    } else if (code == "l") {
        setPlayerLock(playerScript);
        cube.playLockAnimation();
        playCubeSound(cube);
    } else if (code == "d") {
        cube.changeDoubleCubeMaterial();
        if (cube.cubeInfo.health >= 2) playCubeSound(cube);
    } else if (code == "mr") {
        playerScript.mirror = true;
        if (gameCube) {
            play(gameCube->reverseParticle);
            playCubeSound(cube);
        }
    } else if (code == "me") {
        playerScript.mirror = false;
    } else if (code == "mt") {
        if (playsArrivalEffects()) playCubeSound(cube);
    } else if (code == "f") {
        finishRule(playerScript);
    }
}

void BoardRules::finishRule(PlayerBase& playerScript) {
    const size_t characters = playerCubes.size();
    if (characters >= 2) {
        playerScript.finished = true;
        if (static_cast<size_t>(getNumberOfFinishedPlayers()) < characters) {
            setPlayerLock(playerScript);
            return;
        }
    }
    if (!checkGameFinish()) {
        noteLoss(LossReason::PiecesLeft);
        gameOver();
    }
    else if (winsLevels())
        nextLevel();
}

void BoardRules::setPlayerLock(PlayerBase& playerScript) {
    playerScript.locked = true;
    if (static_cast<size_t>(getNumberOfLockedPlayers()) != playerCubes.size()) return;
    for (const auto& character : playerCubes) {
        PlayerBase* other = playerOf(character);
        if (!other || other->finished || other->pInfo.playerId == playerScript.pInfo.playerId) continue;
        other->locked = false;
        return;
    }
}

} // namespace quarro
