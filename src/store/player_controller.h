// The typed front of the settings store: one get and one set per stored setting, with its key and default.
#pragma once

#include "store/settings_store.h"

#include <cstdint>
#include <string_view>

namespace quarro {

// Holds nothing but the store it works on, so any component makes its own whenever it needs one.
// Every read of an absent key writes the default first, so the store shows what the game went by.
class PlayerController {
  public:
    static constexpr std::string_view LAST_LEVEL_KEY = "player.last.level";
    static constexpr std::string_view JOYSTICK_VISIBLE_KEY = "player.joystick.visible";
    static constexpr std::string_view MUSIC_STATUS_KEY = "music.status.key";
    static constexpr std::string_view SOUND_STATUS_KEY = "sound.status.key";
    static constexpr std::string_view RATEUS_RATED_KEY = "rateus.rated";
    static constexpr std::string_view RATEUS_LAST_SHOWN_KEY = "rateus.lastshown";
    static constexpr std::string_view RATEUS_SHOWN_COUNT_KEY = "rateus.shown.count";
    static constexpr std::string_view DAY_COUNT_KEY = "daynight.shown.count";
    static constexpr std::string_view TIME_OF_DAY_KEY = "daynight.time.day";
    static constexpr std::string_view GDPR_READ_KEY = "gdpr.read";
    static constexpr std::string_view FIRST_FALL_KEY = "player.first.falled";
    static constexpr std::string_view HINT_USED_KEY = "player.hint.used";
    static constexpr std::string_view REDUCED_MOTION_KEY = "player.reduced.motion";
    static constexpr std::string_view UNDO_ENABLED_KEY = "player.undo.enabled";
    // The dead-end notice: 0 off, 1 on in every level, 2 (what an absent key gets) on from
    // `DEAD_END_NOTICE_FIRST_LEVEL`, so that the first levels' prompts have the board to themselves.
    static constexpr std::string_view DEAD_END_NOTICE_KEY = "deadend.notice";
    static constexpr int32_t DEAD_END_NOTICE_OFF = 0;
    static constexpr int32_t DEAD_END_NOTICE_ON = 1;
    static constexpr int32_t DEAD_END_NOTICE_DEFAULT = 2;
    static constexpr int32_t DEAD_END_NOTICE_FIRST_LEVEL = 4;
    static constexpr std::string_view LANGUAGE_KEY = "player.language";

    explicit PlayerController(SettingsStore& store) : store_(&store) {}

    int32_t getLastLevel() const;
    void setLastLevel(int32_t level) const;
    // A win: stores the larger of the stored level and `level` in one step, so a second copy of the game
    // that started with older progress cannot take it back; never above `levels`, the number of levels.
    // Answers the level now stored.
    int32_t raiseLastLevel(int32_t level, int32_t levels = INT32_MAX) const;
    bool getJoystickVisible() const;
    void setJoystickVisible(bool visible) const;
    // Whether steps can be taken back during a level (on unless switched off on the settings page).
    bool getUndoEnabled() const;
    void setUndoEnabled(bool enabled) const;
    bool getMusicStatus() const;
    void setMusicStatus(bool flag) const;
    bool getSoundStatus() const;
    void setSoundStatus(bool flag) const;

    bool isRated() const;
    void setRateusRated(bool rated) const;
    // Seconds since 1970. The first read stores the current time but answers 0, so the first rate-us
    // check after installation finds the prompt long overdue.
    int32_t getRateusLastShown() const;
    void setRateusLastShown(int32_t seconds) const;
    int32_t getRateusShownCount() const;
    void setRateusShownCount(int32_t count) const;
    void increaseRateusShownCount() const;

    int32_t getDayCount() const;
    void setDayCount(int32_t dayCount) const;
    float getTimeOfDay() const;
    void setTimeOfDay(float timeOfDay) const;

    bool gdprIsRead() const;
    void readGDPR() const;
    bool playerFalledBefore() const;
    void playerFirstFall() const;
    bool playerUsedHintBefore() const;
    void playerFirstHint() const;
    // The settings switch of the dead-end notice: on unless the player switched it off.
    bool getDeadEndNoticeSwitch() const;
    // The switch pressed: on means on in every level (the first ones too), off means nowhere.
    void setDeadEndNotice(bool on) const;
    // Whether the notice watches level `level` (from 1). A stored value other than 0 or 1 reads as
    // the default.
    bool deadEndNoticeOn(int32_t level) const;
    // The interface language chosen on the settings page ("German" ...), if one was. Unlike the other
    // settings it has no default to write: without a choice the game follows the device's language.
    Lookup<std::string> getLanguage() const { return store_->findText(LANGUAGE_KEY); }
    void setLanguage(std::string_view name) const { store_->setText(LANGUAGE_KEY, name); }
    // Calm presentation: no decorative motion, shorter fades. Off by default.
    bool getReducedMotion() const;
    void setReducedMotion(bool on) const;

    // Plain integer access for keys whose meaning lives elsewhere (the ad policy's "DISABLE_ADS" flag and
    // its per-level counters such as "7DIE").
    bool hasKey(std::string_view key) const { return store_->has(key); }
    // The reading rule: an absent key gets `defaultValue` written and returned.
    int32_t getInt(std::string_view key, int32_t defaultValue) const;
    void setInt(std::string_view key, int32_t value) const { store_->setInt(key, value); }
    void deleteKey(std::string_view key) const { store_->remove(key); }

  private:
    // Stored flags are 1 or 0; anything but exactly 1 reads as false.
    bool getFlag(std::string_view key, bool defaultValue) const {
        return getInt(key, defaultValue ? 1 : 0) == 1;
    }
    void setFlag(std::string_view key, bool value) const { store_->setInt(key, value ? 1 : 0); }

    SettingsStore* store_;
};

} // namespace quarro
