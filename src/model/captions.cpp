// The panel's captions in Polish, as the checksum hashes them and the
// window's Polish writes them. The riders' caption is written for every
// change of the riders, so it is written in place, in one allocation.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "model/model.h"

namespace {

constexpr std::size_t longestNumber = 11;  // "-2147483648"

// Writes `text` at `at` and moves `at` past it.
void put(std::string& caption, std::size_t& at, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(&caption[at], text, length);
    at += length;
}

void put(std::string& caption, std::size_t& at, int number) {
    at = static_cast<std::size_t>(
        std::to_chars(&caption[at], &caption[at] + longestNumber, number).ptr - caption.data());
}

}  // namespace

std::string masstring(int load) {
    constexpr const char* head = "Obciazenie windy wynosi: ";
    constexpr const char* unit = " kg";
    std::string caption(std::strlen(head) + longestNumber + std::strlen(unit), ' ');
    std::size_t at = 0;
    put(caption, at, head);
    put(caption, at, load);
    put(caption, at, unit);
    caption.resize(at);
    return caption;
}

std::string ridersCaption(const std::vector<int>& destinations) {
    constexpr const char* head = "Pasazerowie windy: ";
    constexpr const char* separator = ", ";
    std::string caption(
        std::strlen(head) + destinations.size() * (longestNumber + std::strlen(separator)), ' ');
    std::size_t at = 0;
    put(caption, at, head);
    for (const int destination : destinations) {
        put(caption, at, destination);
        put(caption, at, separator);
    }
    caption.resize(at);
    return caption;
}

std::string elevatorppl(const std::vector<human>& riders) {
    std::vector<int> destinations(riders.size());
    std::transform(riders.begin(), riders.end(), destinations.begin(),
                   [](const human& rider) { return rider.destination; });
    return ridersCaption(destinations);
}

std::string startFloorCaption(short floor) {
    return "Pietro poczatkowe: " + std::to_string(floor);
}

std::string endFloorCaption(short floor) {
    return "Pietro docelowe: " + std::to_string(floor);
}
