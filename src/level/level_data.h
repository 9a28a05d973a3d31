// The records of level, hint and language files, and the two enumerations that level events use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// Route entries and piece orientation; level files store the names.
enum class Direction : int32_t { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

// The kinds of piece event; level files store the names.
enum class EventType : int32_t {
    CREATE_PLAYER = 0,
    CREATE_BOX = 1,
    REMOVE = 2,
    TRANSPORT = 3,
    MOVE_PLAYER = 4,
    MOVE_BOX = 5,
    RECORD = 6,
    REPLAY = 7,
};

std::string_view directionName(Direction direction);
// Exact, case-sensitive; "up" or "Up" name nothing.
std::optional<Direction> directionFromName(std::string_view name);
// UP and DOWN, LEFT and RIGHT swapped: what a mirrored character walks.
Direction oppositeDirection(Direction direction);
std::string_view eventTypeName(EventType type);
std::optional<EventType> eventTypeFromName(std::string_view name);

struct LevelCubeEventDO {
    std::string type; // an EventType name; a text naming none never fires
    std::vector<int32_t> target;
    std::vector<int32_t> dest;
    std::vector<std::string> route; // Direction names
};

struct LevelCubeDO {
    int32_t id = 0;
    std::string type; // piece code
    bool visible = false;
    std::vector<LevelCubeEventDO> events;
};

struct LevelRowDO {
    std::vector<LevelCubeDO> row;
};

struct LevelPlayerDO {
    int32_t id = 0;
    std::string type; // character code
    bool visible = false;
    int32_t startId = 0;
};

struct PlatformPosition {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct LevelDO {
    int32_t levelNumber = 0;
    std::vector<LevelRowDO> level;
    int32_t width = 0;  // the loader sets it from the rows: cells of the first row
    int32_t height = 0; // the loader sets it from the rows: number of rows
    float rotationY = 0;
    PlatformPosition position;
    std::vector<LevelPlayerDO> players;
    int32_t dieCount = 0;
    int32_t finishCount = 0;
    bool introVideo = false;
    bool rateUs = false;
};

struct HintsDO {
    std::vector<std::string> hints;
};

struct RestartPanelLang {
    std::string title;
    std::string message;
    std::string yes;
    std::string no;
};

struct ShowHintPanelLang {
    std::string title;
    std::string message;
    std::string yes;
    std::string no;
    std::string noHintText;
    std::string ok;
};

// A record of its own that no language-file key fills; the quit texts come from "quitGamePanel".
struct QuitGamePanelLang {
    std::string title;
    std::string message;
    std::string yes;
    std::string no;
};

struct IAPPanelLang {
    std::string successTitle;
    std::string successMessage;
    std::string failTitle;
    std::string failMessage;
    std::string ok;
    std::string messageTitle;
    std::string waiting;
    std::string removeAds;
    std::string adsRemoved;
};

struct RateUsPanelLang {
    std::string rateus;
    std::string later;
};

// The texts of the consent notice, the restore control of the shop and the house ads.
struct ServicesPanelLang {
    std::string consentTitle;
    std::string consentMessage;
    std::string consentOk;
    std::string restorePurchases;
    std::string adHeading;
    std::string adTutorial;
};

struct TutorialIntroLang {
    std::string title;
    std::string ok;
};

struct GSConnectionTestPanelLang {
    std::string title;
    std::string message;
    std::string retry;
    std::string waiting;
};

// How the lobby says it waits for the player.
struct LobbyLang {
    std::string tapToStart;
    std::string pressAnyKey;
};

// The labels under the settings page's switches, and the language choice's.
struct SettingsPanelLang {
    std::string music;
    std::string sound;
    std::string joystick;
    std::string reducedMotion;
    std::string deadEndNotice;
    std::string language;     // the word for language, under the language button
    std::string languageNote; // under it once another language is chosen: it applies after a restart
};

struct TutorialPanelLang {
    std::string crossOverAllCubeText;
    std::string firstFallMessage;
    std::string playerFreeText;
    std::string menuButtonHandText;
    std::string settingsButtonHandText;
    std::string joystickButtonHandText;
    std::string closeMenuText;
    std::string tapJoyStickText;
    std::string useHintButtonText;
    std::string bonusHintText;
    std::string useHintMovementText;
    std::string staticTitle;
    std::string panel1Description;
    std::string panel2Description;
    std::string panel3Description;
    std::string panel4Description;
    std::string panel5Description;
    std::string panel6Description;
    std::string panel7Description;
    std::string panel8Description;
    std::string panel9Description;
    std::string panel10Description;
    std::string panel11Description;
    std::string panel12Description;
    std::string panel13Description;
    std::string panel14Description;
    std::string panel15Description;
    std::string panel16Description;
    std::string panel17Description;
    std::string panel18Description;
    std::string finishDescription;
    std::string ok;
};

// The game panel's own words: its buttons, why a level was lost, the word of a win, the undo switch,
// the dead-end note.
struct GamePanelLang {
    std::string undo;
    std::string restart;
    std::string info;
    std::string ok;
    std::string fellIntoGap;
    std::string fellOffBoard;
    std::string piecesLeft;
    std::string lastCharacterLost;
    std::string levelComplete;
    // The note over the board once no press sequence can win any more.
    std::string noWayToFinish;
};

struct LanguageDO {
    std::vector<std::string> watchVideo;   // entry n - 1: intro-video button of level n
    std::vector<std::string> introduction; // entry n - 1: introduction of level n; blank means none
    std::string gameover;
    std::string play;
    std::string pause;
    RestartPanelLang restartPanel;
    ShowHintPanelLang showHintPanel;
    ShowHintPanelLang quitGamePanel;
    IAPPanelLang iapPanel;
    RateUsPanelLang rateUsPanel;
    TutorialPanelLang tutorialPanel;
    TutorialIntroLang tutorialIntro;
    GSConnectionTestPanelLang gSConnectionTestPanelLang;
    std::string videoTitle;
    std::vector<std::string> videoDescription; // entry n - 1: intro video of level n
    GamePanelLang gamePanel;
    LobbyLang lobby;
    SettingsPanelLang settingsPanel;
    ServicesPanelLang servicesPanel;
};

} // namespace quarro
