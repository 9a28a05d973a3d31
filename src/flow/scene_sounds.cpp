// The eight sound sources of a play scene's controller and what the scene does with them.
#include "flow/scene_sounds.h"

#include "engine/object.h"
#include "engine/random.h"

#include <algorithm>
#include <cmath>

namespace quarro {

namespace {

void setMuted(const Handle<AudioSource>& source, bool mute) {
    if (source) source->mute = mute;
}

} // namespace

void SceneSounds::takeSoundSources(const GameObject& owner) {
    // The components' order on the object decides each source's role, so reordering or inserting
    // an audio source there shifts every later role.
    std::vector<Handle<AudioSource>> all;
    for (const auto& c : owner.components())
        if (auto* source = dynamic_cast<AudioSource*>(c.get())) all.emplace_back(source);
    Handle<AudioSource>* firstFive[] = {&olumYukari, &olumAsagi, &bolumGecme, &buttonClick, &giris};
    // With fewer than five sources, the handles left over keep their previous value.
    for (size_t i = 0; i < 5 && i < all.size(); ++i)
        *firstFive[i] = all[i];
    // Both ends are clamped to the list's size. Seven sources give the two tracks at 5 and 6,
    // while three sources give an empty range.
    sources.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(5, all.size())),
                   all.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(8, all.size())));
}

void SceneSounds::setMusicStatus(bool flag) {
    musicSoundOpen = flag;
    setMuted(giris, !flag);
    for (const auto& track : sources)
        setMuted(track, !flag);
}

void SceneSounds::stopAllMusics() {
    if (giris) giris->stop();
    for (const auto& track : sources)
        if (track) track->stop();
}

void SceneSounds::playGirisMusic() {
    // Stopping everything first keeps the menu music and a track from sounding together.
    stopAllMusics();
    if (giris) giris->play();
}

void SceneSounds::playRandomTrack(Random& random) {
    stopAllMusics();
    if (sources.empty()) return;
    const float draw = random.range(0.0f, 3.0f);
    // A draw of 2.4 gives index 2, and the remainder turns a draw of exactly 3.0 into 0.
    const auto index = static_cast<size_t>(static_cast<int>(std::floor(draw)) % 3);
    if (index < sources.size() && sources[index]) sources[index]->play();
}

void SceneSounds::playBoardLossSound(bool soundOn) {
    // The playing check keeps repeated calls from restarting a sound that is still running.
    if (olumYukari && !olumYukari->isPlaying() && soundOn) olumYukari->playFrom(1.0f);
}

void SceneSounds::playFallSound(bool soundOn) {
    if (olumAsagi && !olumAsagi->isPlaying() && soundOn) olumAsagi->playDelayed(0.5f);
}

void SceneSounds::playLevelWonSound(bool soundOn) {
    if (bolumGecme && soundOn) bolumGecme->play();
}

void SceneSounds::playClickSound(bool soundOn) {
    if (buttonClick && soundOn) buttonClick->play();
}

} // namespace quarro
