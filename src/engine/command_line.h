// A program's command line, read by CLI11 and refused in the program's own words.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace quarro {

// A value in quotes for an error line; a long one by its first 40 bytes and its length, so that a
// megabyte of outside input gives one short line.
std::string quotedValue(std::string_view value, char quote = '\'');

// The options, flags and plain arguments of one program. CLI11 splits the arguments (`--name value`
// and `--name=value`, names in full only); each value goes to the program's own reader, whose
// refusal is the error. The error is the first refusal met, in the order of the command line, except
// that arguments no option knows are reported after every known one has been read.
class CommandLine {
  public:
    // Reads one value; "" when it is taken, else why it is refused.
    using Reader = std::function<std::string(const std::string& value)>;

    // How the refusals CLI11 finds by itself are worded.
    struct Wording {
        // An argument that is no option of the program: `quoted` is the argument quoted by quotedValue.
        std::function<std::string(const std::string& quoted)> unknown = [](const std::string& quoted) {
            return "unknown option " + quoted;
        };
        // An option that ends the command line without its value.
        std::function<std::string(const std::string& name)> needsValue = [](const std::string& name) {
            return name + " needs a value";
        };
        // The quote around an unknown argument.
        char quote = '\'';
    };

    CommandLine();
    explicit CommandLine(Wording wording);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // An option with a value, by its names ("--level", or "--help,-h"); given again, it reads again.
    CommandLine& option(const std::string& names, Reader read);
    // An option whose value is kept as it is, in `into`.
    CommandLine& option(const std::string& names, std::string& into);
    // An option without a value; "--name=value" is refused as "--name takes no value".
    CommandLine& flag(const std::string& names, std::function<void()> set);
    // The last option or flag declared may be given once: again is "--name is given more than once".
    CommandLine& once();
    // The arguments that are no option, each in turn, read after the options ("--" ends the options);
    // without this they are refused as unknown.
    CommandLine& plain(Reader read);

    // Reads the arguments after the program's name; "" when all were taken, else the error.
    std::string parse(const std::vector<std::string>& args);
    std::string parse(int argc, const char* const* argv);

  private:
    struct Declared;
    void declare(const std::string& names, bool takesValue,
                 std::function<bool(Declared&, const std::vector<std::string>&)> read);
    // The option or flag that `name` ("--level", "-h") names, if any.
    const Declared* find(const std::string& name) const;
    Wording wording_;
    bool plain_ = false;
    std::unique_ptr<CLI::App> app_;
    std::vector<std::shared_ptr<Declared>> declared_;
};

} // namespace quarro
