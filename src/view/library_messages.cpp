#include "view/library_messages.h"

#include <SFML/System/Err.hpp>

#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "base/terminal.h"

namespace {

// Said of what the program never asked for.
constexpr std::array<std::string_view, 1> chatter = {"Setting vertical sync not supported"};

class Sorted final : public std::streambuf {
  protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) {
            return traits_type::not_eof(c);
        }
        if (c != '\n') {
            line += static_cast<char>(c);
            return c;
        }
        bool wanted = true;
        for (std::string_view said : chatter) {
            wanted = wanted && line != said;
        }
        if (wanted) {
            tellAsIs(line);
        }
        line.clear();
        return c;
    }

  private:
    std::string line;
};

}  // namespace

void sortLibraryMessages() {
    // Never destroyed: SFML may still write while the program's statics go.
    static Sorted* const sorted = new Sorted;  // NOLINT(cppcoreguidelines-owning-memory)
    sf::err().rdbuf(sorted);
}
