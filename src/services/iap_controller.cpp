// Purchases: registration after the backend's packages, prices on the buttons, buying and granting.
#include "services/iap_controller.h"

#include "engine/engine.h"
#include "services/iap_view.h"
#include "services/product_do.h"
#include "services/user_do.h"
#include "services/user_service.h"
#include "services/vessa_advertisement.h"

namespace quarro {

// Takes the shop from package list to granted purchase. Once the backend's list is there, the
// products behind the buttons are registered with the store, whose answer fills each ProductDO
// and, through it, the button's texts and state. A click then leads through BuyProductID to the
// store, which reports back in ProcessPurchase or OnPurchaseFailed. Starting also checks for a
// list that arrived earlier, because its message would have been missed; handles already wired by
// the scene are kept.
void IAPController::start() {
    if (!mAds) mAds = scene().findComponent<VessaAdvertisement>();
    if (!iapView && iapPanel) iapView = iapPanel->getComponent<IAPView>();
    if (buttonList.empty() && iapView) buttonList = iapView->buttonList;
    if (!us) us = UserService::instance;
    if (us && !us->productSourceList.empty()) updateBackendPackages();
}

void IAPController::onDestroy() {
    // The store was given a reference to this listener in InitializePurchasing and must not call
    // it after it is gone.
    if (PurchaseService* s = store.get()) s->forgetListener(*this);
}

ProductDO* IAPController::recordOf(const Handle<Button>& button) const {
    return button ? button->object().getComponent<ProductDO>() : nullptr;
}

void IAPController::updateBackendPackages() {
    // The list can be announced more than once. A registration that is done or still awaiting its
    // answer is not started again.
    if (IsInitialized() || initializing_) return;
    if (us && !us->productSourceList.empty()) InitializePurchasing();
}

bool IAPController::IsInitialized() const {
    // Both sides must agree: this controller has received OnInitialized, and the store still
    // exists and reports itself initialised.
    return initialized_ && store && store->initialized();
}

void IAPController::InitializePurchasing() {
    if (IsInitialized() || !store) return;
    std::vector<ProductDefinition> products;
    for (const Handle<Button>& button : buttonList) {
        ProductDO* record = recordOf(button);
        if (!record) continue;
        // Registration can run again after a failure. Without this a button would gather a second
        // listener, and one click would start two purchases.
        button->removeAllListeners();
        // The listener holds a handle and its own copy of the id, so a click after the controller
        // is gone does nothing.
        button->addOnClick([self = Handle<IAPController>(this), id = record->id] {
            if (self) self->BuyProductID(id);
        });
        products.push_back({record->id, record->productType});
    }
    // Set before the call: if the store answered from inside initialize, setting it afterwards
    // would undo the reset and block later attempts.
    initializing_ = true;
    store->initialize(std::move(products), *this);
}

void IAPController::OnInitialized() {
    initializing_ = false;
    initialized_ = true;
    for (const Handle<Button>& button : buttonList) {
        ProductDO* record = recordOf(button);
        if (!record) continue;
        const StoreProduct* product = store ? store->product(record->id) : nullptr;
        if (!product) {
            // The store does not know this product; updatePackageText turns the flag into a
            // disabled button.
            record->initialized = false;
            continue;
        }
        record->initialized = true;
        record->purchaseAvaliable = product->availableToPurchase;
        record->priceString = product->localizedPriceString;
        record->name = product->localizedTitle;
        record->description = product->localizedDescription;
        updatePackageText();
    }
    // A product no longer known to the store is switched off even when no other one was found.
    updatePackageText();
}

void IAPController::OnInitializeFailed(InitializationFailureReason error) {
    // Clearing this lets the next "updateBackendPackages" try the registration again.
    initializing_ = false;
    engine().log().write(std::string("OnInitializeFailed InitializationFailureReason:") + reasonName(error));
}

void IAPController::updatePackageText() {
    for (const Handle<Button>& button : buttonList) {
        ProductDO* record = recordOf(button);
        if (!record) continue;
        // Removing ads grants no coins, so its button gets a price but no amount.
        const bool removeAds = record->id == REMOVE_ADS_ID;
        for (GameObject* child : button->object().children()) {
            auto* text = child->getComponent<Text>();
            if (!text) continue;
            if (child->name() == "nameText") text->text = record->priceString;
            if (!removeAds && child->name() == "creditText") text->text = std::to_string(record->amount);
        }
        // Two separate switches: a product the store knows but does not sell at the moment keeps
        // its button enabled but not clickable, while an unknown one has the button component
        // disabled.
        button->interactable = record->purchaseAvaliable;
        button->setEnabled(record->initialized);
    }
}

void IAPController::showFailed() {
    if (iapView) iapView->showFailedPanel();
}

void IAPController::BuyProductID(const std::string& productId) {
    // Comes first, so that each way out replaces it: the failures below through showFailed, a
    // purchase through ProcessPurchase or OnPurchaseFailed.
    if (iapView) iapView->showWaitingPanel();
    if (!IsInitialized()) {
        showFailed();
        engine().log().write("BuyProductID FAIL. Not initialized.");
        return;
    }
    const StoreProduct* product = store->product(productId);
    if (!product || !product->availableToPurchase) {
        showFailed();
        engine().log().write(
            "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
        return;
    }
    engine().log().write("Purchasing product asychronously: '" + product->id + "'");
    // Only starts the purchase. The result arrives through the listener methods, so nothing is
    // granted here.
    store->initiatePurchase(product->id);
}

void IAPController::RestorePurchases() {
    if (!IsInitialized()) {
        showFailed();
        engine().log().write("RestorePurchases FAIL. Not initialized.");
        return;
    }
    store->restorePurchases();
}

// Searches the records on the buttons, so only a product with a button in this scene can be found;
// otherwise the result is null.
ProductDO* IAPController::findProductById(const std::string& productId) const {
    for (const Handle<Button>& button : buttonList)
        if (ProductDO* record = recordOf(button); record && record->id == productId) return record;
    return nullptr;
}

namespace {

enum class Delivery { Granted, Refused, NotReached };

// Only the backend's own decision on the receipt settles a delivery; any other answer (no connection, a
// busy file, no session, an answer that is not the backend's) leaves it to be made again.
Delivery deliveryOf(const BackendAnswer& answer) {
    if (!answer.hasErrors()) return Delivery::Granted;
    auto receipt = answer.errors.find("receipt");
    if (receipt == answer.errors.end()) return Delivery::NotReached;
    return receipt->second == "ALREADY_USED" ? Delivery::Granted : Delivery::Refused;
}

} // namespace

PurchaseProcessingResult IAPController::ProcessPurchase(const StoreProduct& product) {
    ProductDO* record = findProductById(product.id);
    if (!record) {
        showFailed();
        engine().log().write("ProcessPurchase: FAIL. Unrecognized product: '" + product.id + "'");
        if (store) store->confirmPendingPurchase(product);
        return PurchaseProcessingResult::Complete;
    }
    engine().log().write(std::string("ProcessPurchase: ") + (product.redelivery ? "AGAIN" : "PASS") +
                         ". Product: '" + product.id + "'");
    if (!product.redelivery && iapView) iapView->showSuccessPanel();
    if (record->id == REMOVE_ADS_ID) {
        if (mAds) mAds->removeAds();
        if (store) store->confirmPendingPurchase(product);
        return PurchaseProcessingResult::Complete;
    }
    // Shown at once; the backend grants the coins only for the store's receipt, and its balance then
    // replaces this one. The store keeps the sale until the backend has answered for it.
    if (user && !product.redelivery) user->credit(record->amount);
    if (!us) {
        if (store) store->deliveryFailed(product, false);
        return PurchaseProcessingResult::Pending;
    }
    us->deliverPurchase(record->eventName, product.receipt,
                        [service = store, product](const BackendAnswer& answer) {
                            PurchaseService* s = service.get();
                            if (!s) return;
                            const Delivery delivery = deliveryOf(answer);
                            if (delivery == Delivery::Granted)
                                s->confirmPendingPurchase(product);
                            else
                                s->deliveryFailed(product, delivery == Delivery::Refused);
                        });
    return PurchaseProcessingResult::Pending;
}

void IAPController::OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) {
    showFailed();
    engine().log().write("OnPurchaseFailed: FAIL. Product: '" + product.id +
                         "', PurchaseFailureReason: " + reasonName(reason));
}

} // namespace quarro
