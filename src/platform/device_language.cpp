// Preferred locales from SDL.
#include "platform/device_language.h"

#include <SDL.h>

namespace quarro {

// Turns SDL's list into codes in SDL's order: "pt" with "BR" gives "pt_BR", a language without a
// country stays bare. The strings are copied before the list is freed.
std::vector<std::string> preferredLocaleCodes() {
    std::vector<std::string> codes;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return codes;
    for (const SDL_Locale* l = locales; l->language; ++l) {
        std::string code = l->language;
        if (l->country) code += std::string("_") + l->country;
        codes.push_back(std::move(code));
    }
    SDL_free(locales);
    return codes;
}

} // namespace quarro
