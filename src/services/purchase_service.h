// The purchase service the game sells coin packages and the ad removal through.
#pragma once

#include "engine/object.h"

#include <string>
#include <vector>

namespace quarro {

enum class ProductType { Consumable, NonConsumable, Subscription };

enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown,
};

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };

enum class PurchaseProcessingResult { Complete, Pending };

const char* reasonName(PurchaseFailureReason reason);
const char* reasonName(InitializationFailureReason reason);

// A product to register: the same identifier on every store.
struct ProductDefinition {
    std::string id;
    ProductType type = ProductType::Consumable;
};

// A product as the store knows it, with its localised texts; after a purchase, with its receipt.
struct StoreProduct {
    std::string id;
    ProductType type = ProductType::Consumable;
    bool availableToPurchase = false;
    std::string localizedPriceString;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string transactionId; // of the purchase being delivered
    std::string receipt;       // its receipt text, signed by the store
    // A sale of an earlier moment delivered again because its first delivery did not reach the backend:
    // granted without showing the purchase again.
    bool redelivery = false;
};

// What the purchase service reports, on the main thread, in a frame after the call that caused it.
class PurchaseListener {
  public:
    virtual ~PurchaseListener() = default;
    virtual void OnInitialized() = 0;
    virtual void OnInitializeFailed(InitializationFailureReason error) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const StoreProduct& product) = 0;
    virtual void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) = 0;
};

// A component of the game scene.
class PurchaseService : public Component {
  public:
    // Registers the products; the listener hears OnInitialized or OnInitializeFailed. The listener must
    // outlive the service or call `forgetListener` first.
    virtual void initialize(std::vector<ProductDefinition> products, PurchaseListener& listener) = 0;
    virtual void forgetListener(const PurchaseListener& listener) = 0;
    virtual bool initialized() const = 0;
    // The store's product collection: null for a product it does not know.
    virtual const StoreProduct* product(const std::string& id) const = 0;
    virtual void initiatePurchase(const std::string& id) = 0;
    // The game has granted what was bought; nothing is left pending.
    virtual void confirmPendingPurchase(const StoreProduct& product) = 0;
    // The grant did not happen: not reached (the service delivers it again later), or `refused` by the
    // backend for good (it is not delivered again).
    virtual void deliveryFailed(const StoreProduct& product, bool refused) = 0;
    // Delivers every non-consumable product the store account owns again, through ProcessPurchase.
    // Returns how many.
    virtual int restorePurchases() = 0;
};

} // namespace quarro
