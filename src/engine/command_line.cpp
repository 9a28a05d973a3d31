// Reading a command line with CLI11: CLI11 splits and matches the arguments, the program reads the values.
#include "engine/command_line.h"

#include <CLI/CLI.hpp>

namespace quarro {

namespace {

// A refusal in the program's own words, carried out of CLI11's parse as it is.
class Refused : public CLI::ParseError {
  public:
    explicit Refused(std::string reason) : CLI::ParseError("Refused", std::move(reason), 2) {}
};

// The name an option is called by in errors: its first long name.
std::string mainName(const std::string& names) {
    std::vector<std::string> all;
    size_t from = 0;
    for (size_t comma; (comma = names.find(',', from)) != std::string::npos; from = comma + 1)
        all.push_back(names.substr(from, comma - from));
    all.push_back(names.substr(from));
    for (const std::string& name : all)
        if (name.rfind("--", 0) == 0) return name;
    return all.front();
}

// The option part of "--name=value" (all of it without '=').
std::string nameOf(const std::string& arg) {
    return arg.substr(0, arg.find('='));
}

} // namespace

std::string quotedValue(std::string_view value, char quote) {
    constexpr size_t shown = 40;
    const std::string q(1, quote);
    if (value.size() <= shown) return q + std::string(value) + q;
    return q + std::string(value.substr(0, shown)) + "..." + q + " (" + std::to_string(value.size()) +
           " bytes)";
}

struct CommandLine::Declared {
    std::string name;
    const CLI::Option* option = nullptr;
    bool takesValue = false;
    bool once = false;
    int given = 0;

    void count() {
        if (++given > 1 && once) throw Refused(name + " is given more than once");
    }
};

CommandLine::CommandLine() : CommandLine(Wording{}) {}

CommandLine::CommandLine(Wording wording) : wording_(std::move(wording)), app_(std::make_unique<CLI::App>()) {
    // Help is an option of the program's own, printed in its own words.
    app_->set_help_flag();
    // Unknown arguments are collected and worded here, not thrown as CLI11's "not expected".
    app_->allow_extras();
}

CommandLine::~CommandLine() = default;

void CommandLine::declare(const std::string& names, bool takesValue,
                          std::function<bool(Declared&, const std::vector<std::string>&)> read) {
    auto declared = std::make_shared<Declared>();
    declared->name = mainName(names);
    declared->takesValue = takesValue;
    declared->option =
        app_->add_option(names, [declared, read = std::move(read)](
                                    const CLI::results_t& values) { return read(*declared, values); })
            ->expected(takesValue ? 1 : 0, takesValue ? 1 : 0)
            // Read as it comes, so that the first bad value met is the one reported and the last one
            // given counts.
            ->trigger_on_parse()
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    declared_.push_back(std::move(declared));
}

CommandLine& CommandLine::option(const std::string& names, Reader read) {
    declare(names, true, [read = std::move(read)](Declared& declared, const CLI::results_t& values) {
        declared.count();
        for (const std::string& value : values)
            if (std::string why = read(value); !why.empty()) throw Refused(std::move(why));
        return true;
    });
    return *this;
}

CommandLine& CommandLine::option(const std::string& names, std::string& into) {
    return option(names, [&into](const std::string& value) {
        into = value;
        return std::string();
    });
}

CommandLine& CommandLine::flag(const std::string& names, std::function<void()> set) {
    // Declared as taking (0, 0) values rather than as CLI11's flag, which hands over "true" both for the
    // bare flag and for "--name=true": so a bare one arrives as "", "--name=value" as the value.
    declare(names, false, [set = std::move(set)](Declared& declared, const CLI::results_t& values) {
        for (const std::string& value : values)
            if (!value.empty()) throw Refused(declared.name + " takes no value");
        declared.count();
        set();
        return true;
    });
    return *this;
}

CommandLine& CommandLine::once() {
    declared_.back()->once = true;
    return *this;
}

CommandLine& CommandLine::plain(Reader read) {
    plain_ = true;
    app_->add_option("ARGUMENTS",
                     [read = std::move(read)](const CLI::results_t& values) {
                         for (const std::string& value : values)
                             if (std::string why = read(value); !why.empty()) throw Refused(std::move(why));
                         return true;
                     })
        ->expected(0, -1)
        // As many as are given; CLI11 also reads one in brackets, "[a,b]", as the list of a and b.
        ->allow_extra_args()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return *this;
}

std::string CommandLine::parse(const std::vector<std::string>& args) {
    // CLI11 takes the arguments last first. "--name=" is the option with an empty value: to CLI11 it
    // is the name alone, which would take the next argument as its value.
    app_->clear();
    for (const auto& declared : declared_)
        declared->given = 0;
    std::vector<std::string> reversed;
    reversed.reserve(args.size() + 1);
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        const bool emptyValue =
            arg->size() > 3 && arg->rfind("--", 0) == 0 && arg->find('=') == arg->size() - 1;
        if (const Declared* declared = emptyValue ? find(nameOf(*arg)) : nullptr;
            declared && declared->takesValue) {
            reversed.emplace_back();
            reversed.push_back(declared->name);
        } else {
            reversed.push_back(*arg);
        }
    }
    try {
        app_->parse(reversed);
    } catch (const Refused& refused) {
        return refused.what();
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // Only an option whose value the command line ends without gets here: the last argument.
        const Declared* declared = args.empty() ? nullptr : find(nameOf(args.back()));
        return declared && declared->takesValue ? wording_.needsValue(declared->name) : mismatch.what();
    } catch (const CLI::ParseError& error) {
        return error.what();
    }
    for (const std::string& unknown : app_->remaining())
        // CLI11 keeps the "--" that ends the options among the leftovers; where plain arguments are
        // taken, it is their mark, not an unknown option.
        if (!(plain_ && unknown == "--")) return wording_.unknown(quotedValue(unknown, wording_.quote));
    return "";
}

const CommandLine::Declared* CommandLine::find(const std::string& name) const {
    const CLI::Option* option = app_->get_option_no_throw(name);
    for (const auto& declared : declared_)
        if (option && declared->option == option) return declared.get();
    return nullptr;
}

std::string CommandLine::parse(int argc, const char* const* argv) {
    return parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

} // namespace quarro
