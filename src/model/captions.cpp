// The two captions that follow the state: the load and the riders. Each is
// rebuilt at every boarding and alighting, so its digits are written in place.

#include <charconv>
#include <iterator>
#include <string>

#include "model.h"

namespace {

void appendNumber(std::string& text, int number) {
    char digits[16];
    char* end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    text.append(std::begin(digits), end);
}

}  // namespace

std::string masstring(int load) {
    std::string caption;
    caption.reserve(40);
    caption = "Obciazenie windy wynosi: ";
    appendNumber(caption, load);
    caption += " kg";
    return caption;
}

std::string elevatorppl(const std::vector<human>& riders) {
    std::string caption;
    caption.reserve(20 + 3 * riders.size());
    caption = "Pasazerowie windy: ";
    for (const human& rider : riders) {
        appendNumber(caption, rider.destination);
        caption += ", ";
    }
    return caption;
}
