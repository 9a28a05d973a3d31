// The purchase controller: registers the products with the purchase service once the backend's package
// list has arrived, writes the store's prices onto the buttons, starts purchases and grants them.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "services/backend_receivers.h"
#include "services/purchase_service.h"

#include <string>
#include <vector>

namespace quarro {

class IAPView;
class ProductDO;
class UserDO;
class UserService;
class VessaAdvertisement;

// On the object named "iap_controller", where the backend service delivers "updateBackendPackages".
class IAPController : public Component, public BackendPackagesReceiver, public PurchaseListener {
  public:
    static inline const std::string REMOVE_ADS_ID = "net.halvedge.quarrovessa.iap.removeads";

    // ---- Scene wiring ----
    Handle<GameObject> iapPanel;
    Handle<IAPView> iapView;
    Handle<VessaAdvertisement> mAds;
    std::vector<Handle<Button>> buttonList;
    Handle<PurchaseService> store;
    Handle<UserService> us;
    // The coin record the scene shows.
    UserDO* user = nullptr;

    void start() override;
    void onDestroy() override;

    void updateBackendPackages() override;
    void InitializePurchasing();
    bool IsInitialized() const;
    void BuyProductID(const std::string& productId);
    // The shop's restore control: the store delivers what its account owns again.
    void RestorePurchases();
    ProductDO* findProductById(const std::string& productId) const;
    void updatePackageText();

    void OnInitialized() override;
    void OnInitializeFailed(InitializationFailureReason error) override;
    PurchaseProcessingResult ProcessPurchase(const StoreProduct& product) override;
    void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) override;

  private:
    ProductDO* recordOf(const Handle<Button>& button) const;
    void showFailed();
    bool initialized_ = false; // the store has answered OnInitialized
    bool initializing_ = false;
};

} // namespace quarro
