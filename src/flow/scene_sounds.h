// The eight sound sources of a play scene's controller and what the scene does with them.
#pragma once

#include "engine/audio.h"
#include "engine/handle.h"

#include <vector>

namespace quarro {

class GameObject;
class Random;

// The game scene's and the tutorial scene's controllers both carry these: board loss, fall, level won,
// button click, the level-selection music, then the three in-game tracks, in the order of the sound
// sources on the controller's object.
class SceneSounds {
  public:
    Handle<AudioSource> olumYukari, olumAsagi, bolumGecme, buttonClick, giris;
    std::vector<Handle<AudioSource>> sources;
    bool musicSoundOpen = true;

    // Mutes the music while the switch is off; the music keeps playing, silent.
    void setMusicStatus(bool flag);
    void stopAllMusics();
    void playGirisMusic();

  protected:
    void takeSoundSources(const GameObject& owner);
    // One of the three tracks, drawn at random.
    void playRandomTrack(Random& random);
    // The sound effects, each only while sound is on.
    void playBoardLossSound(bool soundOn);
    void playFallSound(bool soundOn);
    void playLevelWonSound(bool soundOn);
    void playClickSound(bool soundOn);
};

} // namespace quarro
