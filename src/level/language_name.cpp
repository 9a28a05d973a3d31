// Mapping of ISO 639 locale codes to the language names that language files are stored under.
#include "level/language_name.h"

#include <array>
#include <utility>

namespace quarro {

namespace {

// Doubles as the marker languageNameForLocales tests for, so no entry of the table below may use
// this name.
constexpr std::string_view unknown = "Unknown";

// Codes must be lower case, since parts() lowers the locale before the comparison. Several codes
// may share a name, as "he" and "iw" do. Chinese is absent because its name also depends on script
// or region; chineseName picks it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> languages{{
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},
    {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},        {"el", "Greek"},
    {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
    {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},
    {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"no", "Norwegian"},
    {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},       {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"},
    {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"},        {"sl", "Slovenian"},
    {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},
}};

// Keys are names from the table above, values are UTF-8 bytes. Some literals are split because a
// hex escape swallows following hex digits: without the break, the "a" of "ais" would join \xA7.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> ownNames{{
    {"English", "English"},
    {"German", "Deutsch"},
    {"Spanish", "Espa\xC3\xB1ol"},                                        // Español
    {"French", "Fran\xC3\xA7" "ais"},                                    // Français
    {"Russian", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"}, // Русский
    {"Turkish", "T\xC3\xBCrk\xC3\xA7" "e"},                               // Türkçe
}};

// Changes ASCII letters only, so the result doesn't depend on the process's C locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The parts of a locale code: language, then script and/or region in any later position.
std::vector<std::string> parts(std::string_view locale) {
    std::vector<std::string> out;
    size_t start = 0;
    // Running to i == size() flushes the last part too. "zh-Hant_TW" gives "zh", "hant", "tw";
    // "sr_RS.UTF-8" stops at the dot with "sr", "rs"; an empty locale gives one empty part.
    for (size_t i = 0; i <= locale.size(); ++i)
        if (i == locale.size() || locale[i] == '-' || locale[i] == '_' || locale[i] == '.' ||
            locale[i] == '@') {
            out.push_back(lower(locale.substr(start, i - start)));
            if (i < locale.size() && (locale[i] == '.' || locale[i] == '@')) break; // encoding or modifier
            start = i + 1;
        }
    return out;
}

std::string_view chineseName(const std::vector<std::string>& p) {
    // Starts after the language, and the first telling part wins: "zh-Hans-HK" is simplified
    // because the script comes before the region.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] == "hans" || p[i] == "cn" || p[i] == "sg") return "ChineseSimplified";
        if (p[i] == "hant" || p[i] == "tw" || p[i] == "hk" || p[i] == "mo") return "ChineseTraditional";
    }
    return "Chinese";
}

} // namespace

// The result views a string literal, so it stays valid after the local parts are gone.
std::string_view languageNameForLocale(std::string_view locale) {
    std::vector<std::string> p = parts(locale);
    // Catches an empty locale and one that starts with a separator, such as "_US".
    if (p.empty() || p.front().empty()) return unknown;
    if (p.front() == "zh") return chineseName(p);
    for (const auto& [code, name] : languages)
        if (code == p.front()) return name;
    return unknown;
}

std::string_view languageNameForLocales(const std::vector<std::string>& locales) {
    for (const auto& locale : locales) {
        std::string_view name = languageNameForLocale(locale);
        // An unnamed language only passes the turn to the next preference: {"cy", "fr_FR"} gives
        // "French".
        if (name != unknown) return name;
    }
    return unknown;
}

std::string_view ownLanguageName(std::string_view name) {
    for (const auto& [english, own] : ownNames)
        if (english == name) return own;
    // This hands back the caller's own view, so it lives only as long as the text passed in.
    return name;
}

} // namespace quarro
