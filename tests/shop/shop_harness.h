// Test harness of the services suite: the game scene over the shop fixtures, with a backend, a store
// ledger and a receipt key of its own in a scratch folder, and a link recorder.
#pragma once

#include "../game/game_harness.h"
#include "../support/scratch.h"

#include "content/scenes/scenes.h"
#include "engine/device_services.h"
#include "flow/game_script.h"
#include "flow/menu.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "play/player.h"
#include "services/house_ads.h"
#include "services/iap_controller.h"
#include "services/iap_view.h"
#include "services/local_backend_client.h"
#include "services/local_store.h"
#include "services/product_do.h"
#include "services/rate_us.h"
#include "services/user_service.h"
#include "services/vessa_advertisement.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quarro::test {

// Levels 1 (one character, "RRDLL" wins; dieCount 2, finishCount 0), 2 (one character with an
// introduction, "DRURDLD" wins; finishCount 1) and 3 (two characters, "RR" wins; flagged rateUs). The
// store's catalogue lacks the 100-coin package.
inline std::filesystem::path shopFixtures() {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "shop";
}

inline constexpr const char* kShopKey = "shop-fixture-key";
inline constexpr const char* kShop = "Canvas/Menu/Shop";
inline constexpr const char* kProducts = "Canvas/Menu/Shop/Card/Products/";

// The files a world keeps: the backend's data folder and the store account's ledger. A second world
// over the same folder is the game started again.
struct ShopFiles {
    ShopFiles() { std::filesystem::create_directories(dataDir()); }
    testing::ScratchFolder folder;
    std::string dataDir() const { return (folder.path() / "data").string(); }
    std::string ledger() const { return folder.file("store-ledger.sqlite3"); }
};

struct ShopOptions {
    std::function<void(const PlayerController&)> before;
    BackendMode backend = BackendMode::Local;
    SheetAnswer sheet = SheetAnswer::Ask;
    bool ads = true;
    // Another data folder than the files' (a fresh one on the same store account).
    std::string dataDir;
};

// The device's services of a world, made before its scene is built.
struct ShopDevices {
    // The coin record is shared by every game scene; a world waits for its own backend's balance.
    ShopDevices() { GameScript::user.coin = -1; }
    Log deviceLog;
    std::shared_ptr<RecordingLinkOpener> links = std::make_shared<RecordingLinkOpener>();
    std::shared_ptr<LoggedNotifications> notifications = std::make_shared<LoggedNotifications>(deviceLog);
};

// Options with `before` run on the fresh settings store.
inline ShopOptions stored(std::function<void(const PlayerController&)> before) {
    ShopOptions options;
    options.before = std::move(before);
    return options;
}

class ShopWorld : public ShopDevices, public GameWorld {
  public:
    ShopWorld(const ShopFiles& files, ShopOptions options = {})
        : GameWorld(
              shopFixtures(),
              [before = options.before](const PlayerController& pc) {
                  pc.playerFirstHint();
                  pc.readGDPR();
                  if (before) before(pc);
              },
              [this, &files, options](Scene& scene, SettingsStore* settings) {
                  GameSceneSetup setup;
                  setup.backend = options.backend;
                  setup.dataDir = options.dataDir.empty() ? files.dataDir() : options.dataDir;
                  setup.services.ads = options.ads;
                  // The fixture levels 1 to 3 play as plain levels, without the first levels' prompts.
                  setup.tutorialPrompts = false;
                  setup.services.storeSheet = options.sheet;
                  setup.services.storeLedger = files.ledger();
                  setup.services.receiptKeyFile = (shopFixtures() / "Store" / "receipt.key").string();
                  setup.services.links = links;
                  setup.services.notifications = notifications;
                  buildGameScene(scene, settings, "English", 0, setup);
              }),
          files_(files) {}

    VessaAdvertisement& ads() { return *scene().findComponent<VessaAdvertisement>(); }
    HouseAds& houseAds() { return *scene().findComponent<HouseAds>(); }
    IAPController& iap() { return *scene().findComponent<IAPController>(); }
    IAPView& view() { return *scene().findComponent<IAPView>(); }
    LocalStore& store() { return *scene().findComponent<LocalStore>(); }
    RateUs& rateUs() { return *scene().findComponent<RateUs>(); }
    UserService& service() { return *UserService::instance; }
    LocalBackend& backend() { return static_cast<LocalBackendClient&>(service().client()).backend(); }
    std::string backendFile() const { return LocalBackend::fileIn(files_.dataDir()).string(); }

    GameObject& object(const std::string& path) {
        GameObject* o = scene().findAny(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Button& button(const std::string& path) { return *object(path).getComponent<Button>(); }
    ProductDO& product(const std::string& name) { return *object(kProducts + name).getComponent<ProductDO>(); }
    std::string text(const std::string& path) { return object(path).getComponent<Text>()->text; }
    // Presses a button as a tap would; false when it cannot take the press.
    bool press(const std::string& path) {
        Button& b = button(path);
        if (!b.canTakeInput()) return false;
        b.click();
        step();
        return true;
    }
    // The shop opened as the hint button opens it.
    void openShop() {
        object(kShop).setShown(true);
        step();
    }
    // The account has answered and the purchases are initialised.
    bool purchasesReady() {
        return runUntil([this] {
            return service().gsAvailable && iap().IsInitialized() && GameScript::user.getCoinNumber() == backendBalance();
        });
    }
    int64_t backendBalance() {
        auto answer = backend().accountDetails(backend().deviceId());
        return answer.currencies ? answer.currencies->at(kHintcoinCurrency) : -1;
    }
    bool logged(const std::string& fragment) { return engine.log().contains(fragment); }
    Engine& engineRef() { return engine; }

  private:
    const ShopFiles& files_;
};

} // namespace quarro::test
