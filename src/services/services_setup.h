// The run-time choices of the game's outside services, from the command line, and the device's services.
#pragma once

#include "services/local_store.h"

#include <memory>
#include <string>

namespace quarro {

class LinkOpener;
class NotificationService;

// The game scene's outside services and their run-time choices.
struct ServicesSetup {
    // --ads off: the house ads are never ready.
    bool ads = true;
    // How the local store's confirmation sheet is answered (--store-sheet).
    SheetAnswer storeSheet = SheetAnswer::Ask;
    // The local store account's ledger; empty: an account of this run only.
    std::string storeLedger;
    // The receipt key's file; empty: the shipped development key.
    std::string receiptKeyFile;
    std::shared_ptr<LinkOpener> links;
    std::shared_ptr<NotificationService> notifications;
};

} // namespace quarro
