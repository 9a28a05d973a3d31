// How a hint is paid for: the coin balance the hint panels read and the one-coin charge, as the
// accounts below the board know them. The hint display asks; the coin services answer.
#pragma once

#include <cstdint>
#include <functional>

namespace quarro {

class HintPayment {
  public:
    // How the backend answered a spend.
    enum class Spend { Accepted, InsufficientFunds, Failed };

    virtual ~HintPayment() = default;
    // The balance the scene shows.
    virtual int32_t coins() const = 0;
    // The shown balance moves by `delta` at once (a hint paid before, or without, the backend's answer).
    virtual void credit(int32_t delta) = 0;
    // A backend exists to charge (there is none in a scene without accounts).
    virtual bool hasBackend() const = 0;
    // The backend answers now; without it a spend waits in the outbox.
    virtual bool backendAvailable() const = 0;
    // One coin spent on the backend; `answered` gets its answer (and is never called if none comes).
    virtual void spend(std::function<void(Spend)> answered) = 0;
    // One coin spent through the outbox: applied once, when the backend takes it.
    virtual void spendQueued() = 0;
};

} // namespace quarro
