// Stored progress and settings by name, with the defaults the game starts from.
#include "store/player_controller.h"

#include "store/epoch.h"

#include <limits>

namespace quarro {

namespace {

// A value that is there but unusable (another kind, say) is not overwritten: the default stands in for
// it until the game writes the key again, so nothing stored is destroyed by merely reading it.
template <class T>
T readOrCreate(SettingsStore& store, std::string_view key, T defaultValue,
               Lookup<T> (SettingsStore::*find)(std::string_view),
               bool (SettingsStore::*set)(std::string_view, T)) {
    const Lookup<T> found = (store.*find)(key);
    if (found.status == LookupStatus::Found) return found.value;
    if (found.status == LookupStatus::Absent) (store.*set)(key, defaultValue);
    return defaultValue;
}

} // namespace

int32_t PlayerController::getInt(std::string_view key, int32_t defaultValue) const {
    return readOrCreate(*store_, key, defaultValue, &SettingsStore::findInt, &SettingsStore::setInt);
}

int32_t PlayerController::getLastLevel() const {
    return getInt(LAST_LEVEL_KEY, 0);
}
void PlayerController::setLastLevel(int32_t level) const {
    setInt(LAST_LEVEL_KEY, level);
}
int32_t PlayerController::raiseLastLevel(int32_t level, int32_t levels) const {
    return store_->raiseInt(LAST_LEVEL_KEY, level, levels);
}

bool PlayerController::getJoystickVisible() const {
    return getFlag(JOYSTICK_VISIBLE_KEY, false);
}
void PlayerController::setJoystickVisible(bool visible) const {
    setFlag(JOYSTICK_VISIBLE_KEY, visible);
}
bool PlayerController::getUndoEnabled() const {
    return getFlag(UNDO_ENABLED_KEY, true);
}
void PlayerController::setUndoEnabled(bool enabled) const {
    setFlag(UNDO_ENABLED_KEY, enabled);
}
bool PlayerController::getMusicStatus() const {
    return getFlag(MUSIC_STATUS_KEY, true);
}
void PlayerController::setMusicStatus(bool flag) const {
    setFlag(MUSIC_STATUS_KEY, flag);
}
bool PlayerController::getSoundStatus() const {
    return getFlag(SOUND_STATUS_KEY, true);
}
void PlayerController::setSoundStatus(bool flag) const {
    setFlag(SOUND_STATUS_KEY, flag);
}

bool PlayerController::isRated() const {
    return getFlag(RATEUS_RATED_KEY, false);
}
void PlayerController::setRateusRated(bool rated) const {
    setFlag(RATEUS_RATED_KEY, rated);
}

int32_t PlayerController::getRateusLastShown() const {
    const Lookup<int32_t> found = store_->findInt(RATEUS_LAST_SHOWN_KEY);
    if (found.status == LookupStatus::Found) return found.value;
    if (found.status == LookupStatus::Absent) store_->setInt(RATEUS_LAST_SHOWN_KEY, Epoch::Current());
    return 0;
}
void PlayerController::setRateusLastShown(int32_t seconds) const {
    setInt(RATEUS_LAST_SHOWN_KEY, seconds);
}

int32_t PlayerController::getRateusShownCount() const {
    return getInt(RATEUS_SHOWN_COUNT_KEY, 0);
}
void PlayerController::setRateusShownCount(int32_t count) const {
    setInt(RATEUS_SHOWN_COUNT_KEY, count);
}
void PlayerController::increaseRateusShownCount() const {
    const int32_t count = getRateusShownCount();
    // Held at the top rather than wrapping to a negative count.
    if (count < std::numeric_limits<int32_t>::max()) setRateusShownCount(count + 1);
}

int32_t PlayerController::getDayCount() const {
    return getInt(DAY_COUNT_KEY, 0);
}
void PlayerController::setDayCount(int32_t dayCount) const {
    setInt(DAY_COUNT_KEY, dayCount);
}
float PlayerController::getTimeOfDay() const {
    return readOrCreate(*store_, TIME_OF_DAY_KEY, 0.0f, &SettingsStore::findDecimal,
                        &SettingsStore::setDecimal);
}
void PlayerController::setTimeOfDay(float timeOfDay) const {
    store_->setDecimal(TIME_OF_DAY_KEY, timeOfDay);
}

bool PlayerController::gdprIsRead() const {
    return getFlag(GDPR_READ_KEY, false);
}
void PlayerController::readGDPR() const {
    setFlag(GDPR_READ_KEY, true);
}
bool PlayerController::playerFalledBefore() const {
    return getFlag(FIRST_FALL_KEY, false);
}
void PlayerController::playerFirstFall() const {
    setFlag(FIRST_FALL_KEY, true);
}
bool PlayerController::playerUsedHintBefore() const {
    return getFlag(HINT_USED_KEY, false);
}
void PlayerController::playerFirstHint() const {
    setFlag(HINT_USED_KEY, true);
}

bool PlayerController::getReducedMotion() const {
    return getFlag(REDUCED_MOTION_KEY, false);
}

void PlayerController::setReducedMotion(bool on) const {
    setFlag(REDUCED_MOTION_KEY, on);
}

bool PlayerController::getDeadEndNoticeSwitch() const {
    return getInt(DEAD_END_NOTICE_KEY, DEAD_END_NOTICE_DEFAULT) != DEAD_END_NOTICE_OFF;
}

void PlayerController::setDeadEndNotice(bool on) const {
    store_->setInt(DEAD_END_NOTICE_KEY, on ? DEAD_END_NOTICE_ON : DEAD_END_NOTICE_OFF);
}

bool PlayerController::deadEndNoticeOn(int32_t level) const {
    const int32_t stored = getInt(DEAD_END_NOTICE_KEY, DEAD_END_NOTICE_DEFAULT);
    if (stored == DEAD_END_NOTICE_OFF) return false;
    if (stored == DEAD_END_NOTICE_ON) return true;
    return level >= DEAD_END_NOTICE_FIRST_LEVEL;
}

} // namespace quarro
