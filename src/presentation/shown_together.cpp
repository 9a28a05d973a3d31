// Keeps a partner object shown exactly while this one is active.
#include "presentation/shown_together.h"

namespace quarro {

void ShownTogether::onEnable() {
    if (partner) partner->setShown(true);
}

void ShownTogether::onDisable() {
    if (partner) partner->setShown(false);
}

} // namespace quarro
