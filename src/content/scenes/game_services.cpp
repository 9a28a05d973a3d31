// The game scene's services: the ad policy with the house ads, the shop's purchase buttons and overlays,
// the local store with its confirmation sheet, the rate-us, consent and message panels, notifications and
// app events.
#include "content/scenes/scenes.h"
#include "content/scenes/ui_parts.h"
#include "presentation/clip_player.h"
#include "content/template_kit.h"
#include "engine/device_services.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "flow/game_script.h"
#include "flow/menu.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "level/level_controller.h"
#include "play/hints.h"
#include "services/backend_app_events.h"
#include "services/consent_and_messages.h"
#include "services/house_ads.h"
#include "services/iap_controller.h"
#include "services/iap_view.h"
#include "services/local_backend_client.h"
#include "services/local_store.h"
#include "services/notification_executor.h"
#include "services/product_do.h"
#include "services/rate_us.h"
#include "protocol/receipt.h"
#include "services/services_config.h"
#include "services/user_service.h"
#include "services/vessa_advertisement.h"
#include "store/sqlite_file.h"

#include <cmath>
#include <set>

namespace quarro {

namespace {

using ui::addImage;
using ui::rectOf;
using ui::uiObject;

using namespace ui::palette;

const Color kStar = kGold;

Text& label(Scene& scene, GameObject& parent, const std::string& name, const std::string& value, Vec2 at,
            Vec2 size, float fontSize, Color colour = kInk, bool bold = true) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place({0.5f, 0.5f}, at, size);
    return ui::addWords(o, value, fontSize, colour, bold);
}

Button& button(Scene& scene, GameObject& parent, const std::string& name, Vec2 at, Vec2 size, Color colour) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place({0.5f, 0.5f}, at, size);
    // The rounding follows the shorter side so that wide and small buttons look alike: 420 by 170
    // gives 170 * 0.3 = 51.
    Image& look = addImage(o, colour, std::min(size.x, size.y) * 0.3f);
    auto& b = o.addComponent<Button>();
    b.targetGraphic = &look;
    return b;
}

// The writing sits in a child named "Label". The shop overlays, the store sheet and the rate-us
// panel fetch it by that exact name, so a rename has to be made in all of them. Its colour is
// picked by ui::writingOn to suit the button's colour.
Button& labelledButton(Scene& scene, GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                       Color colour, const std::string& text, float fontSize = 50) {
    Button& b = button(scene, parent, name, at, size, colour);
    label(scene, b.object(), "Label", text, {0, 0}, {size.x - 20, size.y - 10}, fontSize, ui::writingOn(colour));
    return b;
}

// A hidden panel over the whole screen with a card in the middle; returns the card.
GameObject& dialog(Scene& scene, GameObject& parent, const std::string& name, Vec2 cardSize, Color shade = kShade) {
    const ui::CardPage dialog = ui::cardPage(scene, parent, name, shade, cardSize, kCream, 48);
    dialog.page.setShown(false);
    return dialog.card;
}

// A five-pointed star, filled or drawn as an outline.
SpriteHandle starSprite(bool filled) {
    constexpr float pi = 3.14159265f;
    return kit::paint(filled ? "star" : "star_outline", 96, [filled](float u, float v) {
        // Moves u and v from 0..1 to -1..1 around the middle and turns y upwards, so the angle
        // below is measured in the usual sense.
        const float x = u * 2 - 1, y = 1 - v * 2;
        const float r = std::sqrt(x * x + y * y);
        // Taking off a quarter turn makes angle 0 point straight up, which puts a tip at the top.
        float a = std::atan2(y, x) - pi / 2;
        // The star's edge at this angle: between the tips (radius 0.95) and the notches (0.4).
        const float sector = 2 * pi / 5;
        // The star is symmetric about its upright axis, so the sign of the angle can be dropped;
        // this also keeps fmod from giving a negative remainder. What is left is the angle within
        // one 72 degree sector, with tips at both ends and a notch in the middle.
        a = std::fmod(std::fabs(a), sector);
        const float t = std::fabs(a - sector / 2) / (sector / 2); // 1 at a tip, 0 at a notch
        // Squaring t bends the sides inwards and makes the tips slim. Straight up, t is 1 and the
        // edge 0.95; 18 degrees on, t is 0.5 and the edge 0.4 + 0.55 * 0.25 = 0.5375; at 36
        // degrees it is the notch, 0.4.
        const float edge = 0.4f + (0.95f - 0.4f) * t * t;
        const bool inside = r <= edge;
        // The outline is the band 0.14 deep just inside the edge, so both versions have the same
        // outer shape and can be swapped without a jump.
        const bool rim = inside && r > edge - 0.14f;
        Color c = kStar;
        c.a = filled ? (inside ? 1.0f : 0.0f) : (rim ? 1.0f : 0.0f);
        return c;
    });
}

// The game's receipt key: the configured file, or the shipped development key.
std::string receiptKeyFor(Engine& engine, const ServicesSetup& services) {
    // A configured path wins; only an empty setting falls back to Store/receipt.key under the
    // resources root. The file is read again on every call, so a failure is logged once per call.
    const std::filesystem::path file = services.receiptKeyFile.empty()
                                           ? std::filesystem::path(engine.resources().root()) / "Store" / "receipt.key"
                                           : std::filesystem::path(services.receiptKeyFile);
    std::string error;
    if (std::optional<std::string> key = readReceiptKey(file, &error)) return *key;
    engine.log().write("store: " + error + "; nothing can be bought and no receipt is accepted");
    return {};
}

ServicesConfig servicesConfigFor(Engine& engine) {
    std::string error;
    // A configuration that can't be read doesn't stop the scene: the caller gets a default
    // ServicesConfig, and its fields are passed on as they are.
    if (auto config = readServicesConfig(servicesConfigFileIn(engine.resources().root()), error)) return *config;
    engine.log().write("services: " + error + "; ads, notifications and the store link are off");
    return {};
}

// ---- The house ad ----

void buildHouseAd(Scene& scene, GameObject& canvas, GameScript& script, HouseAds& ads) {
    // Builds the ad's view once, hidden, and hands its parts to HouseAds, which fills in the texts
    // and drives them. The last step installs the callback that works out what there is to
    // advertise.
    GameObject& panel = uiObject(scene, "HouseAd", canvas);
    rectOf(panel).stretch();
    addImage(panel, Color::rgb(0x2A2540, 0.97f));
    ads.panel = &panel;
    ads.title = &label(scene, panel, "Title", "", {0, 330}, {900, 140}, 76, kCream);
    ads.body = &label(scene, panel, "Body", "", {0, -330}, {900, 200}, 46, kCream, false);
    GameObject& countdown = uiObject(scene, "Countdown", panel);
    // Anchor and pivot are both the top left corner, so the offset is the gap to the screen's
    // edges: 60 in and 50 down. The skip button mirrors this at the top right.
    rectOf(countdown).place({0, 1}, {60, -50}, {130, 130}, {0, 1});
    addImage(countdown, kPurple, 65).raycastTarget = false;
    ads.countdown = &label(scene, countdown, "Seconds", "", {0, 0}, {120, 120}, 60, kCream);
    GameObject& skip = uiObject(scene, "SkipButton", panel);
    rectOf(skip).place({1, 1}, {-60, -50}, {130, 130}, {1, 1});
    Image& skipLook = addImage(skip, kPeach, 65);
    auto& skipButton = skip.addComponent<Button>();
    skipButton.targetGraphic = &skipLook;
    ads.skipButton = &skipButton;
    ads.skipText = &label(scene, skip, "Label", "", {0, 0}, {120, 120}, 56, kCream);
    // The press holds a Handle and not a reference, so a click that comes after the component is
    // gone does nothing. The other buttons in these services follow the same pattern.
    skipButton.addOnClick([a = Handle<HouseAds>(&ads)] {
        if (a) a->skip();
    });
    // A 3 by 3 board whose pieces are walked over and break away, again and again.
    GameObject& board = uiObject(scene, "Board", panel);
    rectOf(board).place({0.5f, 0.5f}, {0, 10}, {420, 420});
    const Color colours[] = {Color::rgb(0x8FD3B6), Color::rgb(0xF6B99A), Color::rgb(0xB7A6EA)};
    // The walk: a snake over the rows, ending on the finish piece in the corner.
    const int order[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    for (int i = 0; i < 9; ++i) {
        GameObject& tile = uiObject(scene, "Piece" + std::to_string(i + 1), board);
        // Each entry of order is row then column, with row 0 on top. Entry 3 is {1, 2}, giving x =
        // (2 - 1) * 140 = 140 and y = (1 - 1) * 140 = 0, the middle of the right side. A step of
        // 140 with pieces of 124 leaves gaps of 16.
        const float x = static_cast<float>(order[i][1] - 1) * 140, y = static_cast<float>(1 - order[i][0]) * 140;
        rectOf(tile).place({0.5f, 0.5f}, {x, y}, {124, 124});
        // The ninth piece is the finish and is gold; the others take the three colours in turn, so
        // neighbours along the walk differ.
        Image& look = addImage(tile, i == 8 ? kGold : colours[i % 3], 22);
        look.raycastTarget = false;
        // The pieces are appended in the order of the walk, so an index into tiles is also a step
        // of the walk.
        ads.tiles.emplace_back(&look);
    }
    ads.board = &board;
    // The intro clip of the piece kind the ad shows plays here, in place of the board.
    GameObject& picture = uiObject(scene, "Picture", panel);
    rectOf(picture).place({0.5f, 0.5f}, {0, 10}, {800, 450});
    Image& screen = addImage(picture, Color{1, 1, 1, 1});
    screen.preserveAspect = true;
    screen.raycastTarget = false;
    auto& clipPlayer = picture.addComponent<ClipPlayer>();
    clipPlayer.target = &screen;
    ads.picture = &picture;
    ads.clipPlayer = &clipPlayer;
    // The picture and the board share the middle of the panel, so the picture starts hidden and
    // the board is the default.
    picture.setShown(false);
    panel.setShown(false);

    Engine& engine = scene.engine();
    SettingsStore* settings = script.settingsStore;
    const LanguageDO* lang = &script.selectedLanguage;
    // Runs whenever the ads ask for creatives, so it reads the player's progress and the language
    // texts at that moment. It captures the engine, the settings store and the script's language
    // by address, and these must outlive the callback.
    ads.creatives = [&engine, settings, lang] {
        std::vector<HouseAdCreative> out;
        // The first level ahead of the player that brings a piece kind none of the reached levels has.
        const int32_t reached = (settings ? PlayerController(*settings).getLastLevel() : 0) + 1;
        // The search starts at level 1, not at the reached one, because met has to hold every
        // piece kind of the earlier levels before a later kind can count as new.
        const LevelController levels(engine.resources(), engine.log());
        std::set<std::string> met;
        // The level number is also the index into the descriptions, less one, so their count
        // bounds the search. The first level that fails to load ends it too.
        for (int32_t n = 1; n <= static_cast<int32_t>(lang->videoDescription.size()); ++n) {
            std::optional<LevelDO> level = levels.LoadLevelData(n);
            if (!level) break;
            bool brings = false;
            // Cubes of type "e" don't count as a piece kind. The insert has to stand before the
            // test against reached: kinds in reached levels must be recorded even though they
            // can't be advertised. If the last level is 4, reached is 5 and only levels from 6 on
            // can bring a new kind.
            for (const LevelRowDO& row : level->level)
                for (const LevelCubeDO& cube : row.row)
                    if (cube.type != "e" && met.insert(cube.type).second && n > reached) brings = true;
            if (brings) {
                // For level 7 this gives the name "next-piece-7", description number 6 counted
                // from zero, and the clip of level 7.
                out.push_back({"next-piece-" + std::to_string(n), lang->videoTitle,
                               lang->videoDescription[static_cast<size_t>(n - 1)], levels.loadVideoClip(n)});
                // Only the nearest new kind is offered; later ones would give away pieces further
                // ahead.
                break;
            }
        }
        // Added in every case and without a clip, so the list is never empty, even when no new
        // kind lies ahead. It comes after the piece creative when there is one.
        out.push_back({"tutorial", lang->servicesPanel.adHeading, lang->servicesPanel.adTutorial, std::nullopt});
        return out;
    };
}

// ---- The shop ----

struct Package {
    // The object name is the button's name in the scene, while id, eventName and amount are copied
    // to the button's ProductDO when the shop is built.
    const char* object;
    const char* id;
    const char* eventName;
    int32_t amount;
};
// Configuration of the purchase buttons: the product identifiers, the backend's event keys, the coins.
constexpr Package kPackages[] = {
    {"Coins5", "net.halvedge.quarrovessa.iap.coins5", "coinPackage1", 5},
    {"Coins15", "net.halvedge.quarrovessa.iap.coins15", "coinPackage2", 15},
    {"Coins40", "net.halvedge.quarrovessa.iap.coins40", "coinPackage3", 40},
    {"Coins100", "net.halvedge.quarrovessa.iap.coins100", "coinPackage4", 100},
};

Button& productButton(Scene& scene, GameObject& products, const std::string& name, Vec2 at, Color colour,
                      const std::string& id, ProductType type) {
    // The product's identity lives in a ProductDO on the button's own object, so whoever holds the
    // button can reach the product through it.
    Button& b = button(scene, products, name, at, {420, 170}, colour);
    auto& record = b.object().addComponent<ProductDO>();
    record.id = id;
    record.productType = type;
    return b;
}

void overlayOk(Scene& scene, GameObject& card, Handle<Text>& okText, std::function<void()> press) {
    Button& ok = labelledButton(scene, card, "OkButton", {0, -150}, {320, 120}, kGreen, "");
    okText = &ui::labelOf(ok);
    ok.addOnClick(std::move(press));
}

IAPView& buildShop(Scene& scene, GameObject& shop, GameScript& script, VessaAdvertisement& ads) {
    const IAPPanelLang& lang = script.selectedLanguage.iapPanel;
    // The shop page must already contain Card/Products; this function only fills it.
    GameObject& products = *shop.find("Card/Products");
    auto& view = shop.addComponent<IAPView>();
    const float xs[] = {-220, 220};
    for (size_t i = 0; i < std::size(kPackages); ++i) {
        const Package& p = kPackages[i];
        // Two buttons to a row: i = 3 gives x = 220 and y = 230 - 200 * 1 = 30. The next row would
        // be at -170, which is where the remove-ads and restore buttons go.
        Button& b = productButton(scene, products, p.object, {xs[i % 2], 230.0f - 200.0f * static_cast<float>(i / 2)},
                                  kGold, p.id, ProductType::Consumable);
        auto* record = b.object().getComponent<ProductDO>();
        record->eventName = p.eventName;
        record->amount = p.amount;
        label(scene, b.object(), "creditText", std::to_string(p.amount), {0, 28}, {400, 90}, 72, ui::writingOn(kGold));
        label(scene, b.object(), "nameText", "", {0, -46}, {400, 60}, 40, kInk);
        view.buttonList.emplace_back(&b);
    }
    Button& removeAds = productButton(scene, products, "RemoveAds", {-220, -170}, kPurple,
                                      IAPController::REMOVE_ADS_ID, ProductType::NonConsumable);
    // Three texts share this button: the name in the upper half, the price in the lower half and
    // the "ads removed" writing centred over both. They overlap, so VessaAdvertisement is given
    // all of them to choose which to show.
    ads.removeAdsText = &label(scene, removeAds.object(), "Label", lang.removeAds, {0, 28}, {400, 80}, 50, ui::writingOn(kPurple));
    ads.removeAdsPriceText = &label(scene, removeAds.object(), "nameText", "", {0, -46}, {400, 60}, 40, ui::writingOn(kPurple));
    ads.adsRemovedText = &label(scene, removeAds.object(), "AdsRemoved", lang.adsRemoved, {0, 0}, {400, 120}, 50, ui::writingOn(kPurple));
    ads.disableAdsButton = &removeAds;
    view.buttonList.emplace_back(&removeAds);

    // Restore isn't a product: it carries no ProductDO and stays out of buttonList. Its press is
    // connected in buildGameServices, which finds it by this name, because the IAPController
    // doesn't exist yet.
    Button& restore = labelledButton(scene, products, "Restore", {220, -170}, {420, 170}, kGreen,
                                     script.selectedLanguage.servicesPanel.restorePurchases, 44);
    (void)restore;

    GameObject& waiting = dialog(scene, shop, "WaitingPanel", {820, 420});
    // The view keeps the dialog's root, not the card, so that hiding the overlay takes the shade
    // with it.
    view.waitingPanel = waiting.parent();
    view.waitingPanelText = &label(scene, waiting, "Text", lang.waiting, {0, 0}, {760, 200}, 60);
    GameObject& success = dialog(scene, shop, "SuccessPanel", {820, 480});
    view.successPanel = success.parent();
    view.successTitle = &label(scene, success, "Title", lang.successTitle, {0, 150}, {760, 110}, 64);
    view.successMessage = &label(scene, success, "Message", lang.successMessage, {0, 20}, {760, 150}, 44, kInk, false);
    overlayOk(scene, success, view.successOk, [v = Handle<IAPView>(&view)] {
        if (v) v->hideSuccessPanel();
    });
    GameObject& fail = dialog(scene, shop, "FailPanel", {820, 480});
    view.failPanel = fail.parent();
    view.failTitle = &label(scene, fail, "Title", lang.failTitle, {0, 150}, {760, 110}, 64);
    view.failMessage = &label(scene, fail, "Message", lang.failMessage, {0, 20}, {760, 150}, 44, kInk, false);
    overlayOk(scene, fail, view.failOk, [v = Handle<IAPView>(&view)] {
        if (v) v->hideFailPanel();
    });
    if (view.successOk) view.successOk->text = lang.ok;
    if (view.failOk) view.failOk->text = lang.ok;
    view.bgCloud = shop.child("BgCloud");
    return view;
}

void buildStoreSheet(Scene& scene, GameObject& canvas, LocalStore& store) {
    GameObject& sheet = uiObject(scene, "StoreSheet", canvas);
    rectOf(sheet).stretch();
    addImage(sheet, Color::rgb(0x000000, 0.45f));
    GameObject& card = uiObject(scene, "Card", sheet);
    auto& rect = rectOf(card);
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 0};
    rect.pivot = {0.5f, 0};
    rect.anchoredPosition = {0, 0};
    rect.sizeDelta = {0, 520};
    addImage(card, Color::rgb(0xF7F7FA), 36);
    store.sheetHeading = &label(scene, card, "Heading", "", {0, 190}, {900, 80}, 40, Color::rgb(0x6B6680));
    store.sheetProduct = &label(scene, card, "Product", "", {0, 100}, {900, 100}, 60);
    store.sheetPrice = &label(scene, card, "Price", "", {0, 10}, {900, 80}, 54, Color::rgb(0x3F8F6E));
    Button& confirm = labelledButton(scene, card, "ConfirmButton", {0, -100}, {760, 120}, Color::rgb(0x3F7FD8), "");
    store.confirmText = &ui::labelOf(confirm);
    confirm.addOnClick([s = Handle<LocalStore>(&store)] {
        if (s) s->confirm();
    });
    Button& cancel = labelledButton(scene, card, "CancelButton", {0, -220}, {760, 90}, Color::rgb(0x9A95AD), "", 42);
    store.cancelText = &ui::labelOf(cancel);
    cancel.addOnClick([s = Handle<LocalStore>(&store)] {
        if (s) s->cancel();
    });
    sheet.setShown(false);
    store.sheet = &sheet;
}

// ---- Rate-us, consent and messages ----

RateUs& buildRateUs(Scene& scene, GameObject& canvas, GameScript& script, const ServicesConfig& config,
                   LinkOpener* links) {
    const RateUsPanelLang& lang = script.selectedLanguage.rateUsPanel;
    GameObject& card = dialog(scene, canvas, "RateUs", {900, 560});
    GameObject& panel = *card.parent();
    auto& rate = panel.addComponent<RateUs>();
    rate.settingsStore = script.settingsStore;
    rate.androidURL = config.storeLink;
    rate.applicationIdentifier = config.applicationId;
    rate.linkOpener = links;
    rate.rateUsRenderer = &panel;
    rate.starOutlineImage = starSprite(false);
    rate.starImage = starSprite(true);
    rate.rateUsText = &label(scene, card, "Title", lang.rateus, {0, 170}, {800, 120}, 72);
    for (int k = 1; k <= 5; ++k) {
        GameObject& o = uiObject(scene, "Star" + std::to_string(k), card);
        rectOf(o).place({0.5f, 0.5f}, {static_cast<float>(k - 3) * 160, 10}, {140, 140});
        auto& look = o.addComponent<Image>();
        look.sprite = rate.starOutlineImage;
        look.preserveAspect = true;
        auto& star = o.addComponent<Button>();
        star.targetGraphic = &look;
        Handle<RateUs> r(&rate);
        star.addOnPointerEnter([r, k] {
            if (r) r->starMouseEnter(k);
        });
        star.addOnPointerExit([r, k] {
            if (r) r->starMouseExit(k);
        });
        star.addOnClick([r, k] {
            if (r) r->starClick(k);
        });
        rate.stars[static_cast<size_t>(k - 1)] = &star;
    }
    Button& later = labelledButton(scene, card, "LaterButton", {0, -180}, {320, 110}, kPurple, lang.later);
    rate.laterText = &ui::labelOf(later);
    later.addOnClick([r = Handle<RateUs>(&rate)] {
        if (r) r->laterClick();
    });
    return rate;
}

// A notice along the bottom of the level selection, above the tutorial button: it leaves the levels
// pressable while it waits to be read.
GDPRController& buildConsent(Scene& scene, GameScript& script) {
    // Needs script.levelObject to be set, which the caller checks. Unlike the dialogs, the notice
    // is returned shown, and the caller hides it.
    const ServicesPanelLang& lang = script.selectedLanguage.servicesPanel;
    GameObject& panel = uiObject(scene, "Consent", *script.levelObject);
    rectOf(panel).place({0.5f, 0}, {0, 215}, {940, 230}, {0.5f, 0});
    addImage(panel, kCream.withAlpha(0.97f), 36);
    auto& gdpr = panel.addComponent<GDPRController>();
    gdpr.gdprPanel = &panel;
    gdpr.settingsStore = script.settingsStore;
    label(scene, panel, "Title", lang.consentTitle, {-150, 78}, {600, 60}, 40);
    // The message covers x from -450 to 210 and the close button from 250 to 450, so a longer text
    // has to wrap within its box and not grow to the right.
    Text& message = label(scene, panel, "Message", lang.consentMessage, {-120, -20}, {660, 130}, 27, kInk, false);
    message.align = Text::Align::Left;
    Button& close = labelledButton(scene, panel, "CloseButton", {350, -20}, {200, 110}, kGreen, lang.consentOk, 42);
    close.addOnClick([g = Handle<GDPRController>(&gdpr)] {
        if (g) g->closeGDPRPanel();
    });
    return gdpr;
}

} // namespace

MessageController& buildMessagePanel(Scene& scene, GameObject& canvas, const LanguageDO& language) {
    // Header and message start empty, since one panel serves every message; MessageController is
    // given both texts to fill.
    GameObject& card = dialog(scene, canvas, "MessagePanel", {900, 560});
    GameObject& panel = *card.parent();
    auto& messages = panel.addComponent<MessageController>();
    messages.header = &label(scene, card, "Header", "", {0, 180}, {800, 110}, 64);
    messages.message = &label(scene, card, "Message", "", {0, 10}, {800, 220}, 44, kInk, false);
    Button& close = labelledButton(scene, card, "CloseButton", {0, -190}, {320, 110}, kGreen, language.iapPanel.ok);
    close.addOnClick([m = Handle<MessageController>(&messages)] {
        if (m) m->closeMessagePnale();
    });
    return messages;
}

namespace {

// Offers the consent notice once the level selection has faded in for the first time in this scene.
class ConsentOnStart : public Component {
  public:
    Handle<GameScript> script;
    // Set just before the single call to checkGDPR, after which update returns at once.
    bool done = false;

    void update(float) override {
        // A missing script isn't counted as done, so the check is simply tried again at the next
        // update.
        if (done || !script) return;
        const PanelTransition* transition = script->panelTransition();
        // While a panel is still moving, the offer waits for a later update. With no transition at
        // all there is nothing to wait for, and it goes ahead.
        if (transition && transition->anyAnimation) return;
        done = true;
        script->checkGDPR();
    }
};

} // namespace

std::string gameReceiptKey(Engine& engine, const ServicesSetup& services) {
    // Makes the key available outside this file through the same lookup the local store uses, so
    // both sides work with the same key for the same setup.
    return receiptKeyFor(engine, services);
}

void buildGameServices(Scene& scene, GameObject& canvas, GameScript& script, const GameSceneSetup& setup,
                       UserService& service) {
    // The components are created and linked from the inside out: the ad network before the policy,
    // then the shop view and store before the IAPController that joins them. The sheet and the
    // ad's panel come last, so store and houseAds have no view until this function ends.
    Engine& engine = scene.engine();
    GameObject& camera = script.object();
    const ServicesConfig config = servicesConfigFor(engine);
    const LanguageDO& lang = script.selectedLanguage;
    SettingsStore* settings = script.settingsStore;

    // The ad policy, over the house ads.
    auto& houseAds = camera.addComponent<HouseAds>();
    houseAds.enabled = setup.services.ads;
    auto& ads = camera.addComponent<VessaAdvertisement>();
    ads.hintButton = script.hintButton;
    // Falls back to a PanelTransition on the script's own object when the script hasn't been given
    // one.
    ads.panelTransition = script.panelTransition() ? script.panelTransition()
                                                   : camera.getComponent<PanelTransition>();
    ads.gameId = config.adGameId;
    ads.adNetwork = &houseAds;
    ads.settingsStore = settings;

    // The shop: the menu's page, opened by the hint button too when there are no coins.
    GameObject* shop = canvas.find("Menu/Shop");
    // A scene without a shop page is allowed. The view is then null, the controller below gets
    // null for both panel and view, and the remove-ads texts stay unset.
    IAPView* view = shop ? &buildShop(scene, *shop, script, ads) : nullptr;
    if (view) {
        view->menu = canvas.find("Menu") ? canvas.find("Menu")->getComponent<Menu>() : nullptr;
        Handle<GameScript> owner(&script);
        view->pauseGame = [owner] {
            if (owner) owner->pauseGame();
        };
        view->unPauseGame = [owner] {
            if (owner) owner->unPauseGame();
        };
        if (auto* hints = camera.getComponent<GameHints>()) hints->iapPanel = shop;
    }

    auto& store = scene.createObject("LocalStore").addComponent<LocalStore>();
    store.config.catalogueFile = std::filesystem::path(engine.resources().root()) / "Store" / "catalogue.json";
    // Without a configured ledger file the store uses SQLite's in-memory path, so purchases aren't
    // written to disk.
    store.config.ledgerPath = setup.services.storeLedger.empty() ? std::string(SqliteFile::memoryPath) : setup.services.storeLedger;
    store.config.receiptKey = receiptKeyFor(engine, setup.services);
    store.config.language = script.languageName;
    store.config.sheet = setup.services.storeSheet;

    auto& iap = scene.createObject(kIapControllerName).addComponent<IAPController>();
    iap.iapPanel = shop;
    iap.iapView = view;
    iap.mAds = &ads;
    iap.store = &store;
    iap.us = &service;
    // The user is a static of GameScript; passing its address lets the controller see later
    // changes to it.
    iap.user = &GameScript::user;
    // Connected only here because the press needs the controller, which is created after the
    // shop's buttons.
    if (shop)
        if (GameObject* restore = shop->find("Card/Products/Restore"))
            restore->getComponent<Button>()->addOnClick([i = Handle<IAPController>(&iap)] {
                if (i) i->RestorePurchases();
            });

    // Rate-us and consent, and the backend's messages.
    LinkOpener* links = setup.services.links.get();
    // Gathers the prompts in one component. The consent notice is part of it only when there is a
    // level panel to hold it, so gdpr may stay unset.
    auto& prompts = camera.addComponent<GamePrompts>();
    prompts.settingsStore = settings;
    prompts.rateUs = &buildRateUs(scene, canvas, script, config, links);
    if (script.levelObject) {
        GDPRController& gdpr = buildConsent(scene, script);
        // Hidden until it is offered; ConsentOnStart asks for that through the script once the
        // level selection has settled.
        gdpr.object().setShown(false);
        if (GameObject* zode = script.levelObject->child("SleepingZode")) gdpr.hiddenWhileOpen.emplace_back(zode);
        prompts.gdpr = &gdpr;
    }
    script.messageController = &buildMessagePanel(scene, canvas, lang);
    camera.addComponent<ConsentOnStart>().script = &script;

    auto& notifications = camera.addComponent<NotificationExecutor>();
    notifications.settingsStore = settings;
    // Like the link opener above, this is a bare pointer: setup.services keeps its hold on the
    // object, which must live as long as the component uses it.
    notifications.notifications = setup.services.notifications.get();
    notifications.appId = config.notificationAppId;

    auto& events = camera.addComponent<BackendAppEvents>();
    // App events are connected only when the user service talks to the local backend. With another
    // kind of client the cast gives null and events.backend is left as it was.
    if (auto* local = dynamic_cast<LocalBackendClient*>(&service.client())) events.backend = &local->backend();

    buildStoreSheet(scene, canvas, store);
    buildHouseAd(scene, canvas, script, houseAds);
}

} // namespace quarro
