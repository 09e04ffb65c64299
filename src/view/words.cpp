/*
 * Keeps the window's texts in Polish and English and hands them out by language. Two constant
 * tables, filled in the order in which Words declares its fields, hold fixed strings and pointers
 * to caption builders, so a caller can write a caption without knowing which language it is in.
 * wordsOf picks a table by the enum's value, and that table's own language field tells which
 * column to read in the names of the goals' figures, looked up by key. The tables do not change
 * once built, so the references and pointers given out stay good while the program runs.
 */
#include "view/words.h"

#include <algorithm>
#include <charconv>

#include "model/model.h"

namespace {

// The English captions, written as the Polish ones are: a label and the
// number; the riders' list ends in ", " after every destination.
std::string startFloorEnglish(short floor) {
    // The short is promoted to int, so to_string writes a signed number: -1 gives "Start floor:
    // -1".
    return "Start floor: " + std::to_string(floor);
}

// The table stores a plain function pointer, so the parameter and return types here have to match
// Words::endFloor exactly.
std::string endFloorEnglish(short floor) {
    return "Destination: " + std::to_string(floor);
}

// The unit belongs to the caption: 150 gives "Load of the car: 150 kg".
std::string loadEnglish(int kg) {
    return "Load of the car: " + std::to_string(kg) + " kg";
}

std::string ridersEnglish(const std::vector<int>& destinations) {
    std::string caption = "Riders to: ";
    for (const int destination : destinations) {
        // For {2, 5} the result is "Riders to: 2, 5, "; an empty list leaves just "Riders to: ".
        caption += std::to_string(destination) + ", ";
    }
    return caption;
}

// The values are matched to the fields by position alone. Two neighbouring strings that change
// places still compile and show up under each other's captions, so a new field needs its text at
// the same place in both tables. The guide's keys and actions are two separate strings of eleven
// lines, paired line by line: the fourth key, T, goes with the fourth action, the traffic.
const Words polish{
    "Dodaj pasazera",
    "Wyslij winde na pietro: ",
    startFloorCaption,
    endFloorCaption,
    masstring,
    ridersCaption,
    "PAUZA",
    "ruch: ",
    "operator",
    "operator: blad",
    "powtorka",
    "powtorka rozbiezna",
    "blad: ",
    "Operator: ",
    "wbudowany",
    "wywolania: ",
    "ostatnie: ",
    "czeka ",
    "wezwania: ",
    "nacisnal: ",
    "nic",
    "pobudka: ",
    "zapiski:",
    "wylaczony",
    "jedzie tu: ",
    "idzie ",
    " wiecej",
    "Klawisze",
    "Spacja\nN\n1 2 3 4\nT\nA\nR\nD\nG\nS\nH, F1\nEsc",
    "pauza i wznowienie\n"
    "jeden krok w pauzie\n"
    "predkosc x1, x2, x4, x8\n"
    "ruch: maly, duzy, szczyt rano, brak\n"
    "automatyczny operator\n"
    "wczytaj skrypt operatora\n"
    "podglad operatora\n"
    "w pauzie: do decyzji operatora\n"
    "statystyki\n"
    "ta pomoc\n"
    "koniec (przytrzymaj)",
    "Dowiezieni: ",
    "Czekaja: ",
    "Odrzuceni: ",
    "W ostatnich 5 min: ",
    "Sredni czas oczekiwania: ",
    "Najdluzsze oczekiwanie: ",
    "Sredni czas jazdy: ",
    "Sredni czas do celu: ",
    "Ruch: ",
    "ziarno ",
    "Oczekiwanie (s)",
    tableOf<Traffic::levelCount, const char*>(
        {"brak", "maly", "duzy", "szczyt rano", "wieczor", "obiad", "wewnetrzny"}),
    "Wyzwanie: ",
    "czas ",
    " z ",
    "limit ",
    "koniec",
    "Cele:",
    "klik lub klawisz: schowaj",
    "ZALICZONE",
    "NIE ZALICZONE",
    "gwiazdki: ",
    " z ",
    "tak",
    "nie",
    "brakuje ",
    "gracz: ",
    "recznie",
    "nowy rekord",
    "najlepszy dotad: ",
    "jeden przebieg: ziarno ",
    "wszystkie przebiegi ",
    "najwyzej",
    "ponizej",
    "co najmniej",
    "ponad",
    "lepiej niz",
    "o",
    "nie gorzej niz",
    {"operator wbudowany", "nearest.lua"},
    Language::pl,
};

// Spaces at the ends of the texts are part of them: "calls: " comes before a value, " more" after
// a number and " of " between two. The traffic levels are listed by level number and the two
// operators in the order of challenge::Baseline, because a challenge's card keeps the operator to
// beat as an index.
const Words english{
    "Add passenger",
    "Send the car to floor: ",
    startFloorEnglish,
    endFloorEnglish,
    loadEnglish,
    ridersEnglish,
    "PAUSED",
    "traffic: ",
    "operator",
    "operator: failed",
    "replay",
    "replay diverged",
    "failed: ",
    "Operator: ",
    "built-in",
    "calls: ",
    "last call: ",
    "waiting ",
    "stop list: ",
    "pressed: ",
    "none",
    "wakes at: ",
    "log:",
    "off",
    "riding here: ",
    "walking ",
    " more",
    "Keys",
    "Space\nN\n1 2 3 4\nT\nA\nR\nD\nG\nS\nH, F1\nEsc",
    "pause and resume\n"
    "one step while paused\n"
    "speed x1, x2, x4, x8\n"
    "traffic: light, busy, up-peak, off\n"
    "automatic operator\n"
    "reload the operator's script\n"
    "the operator's panel\n"
    "paused: to its next decision\n"
    "statistics\n"
    "this help\n"
    "quit (hold)",
    "Delivered: ",
    "Waiting: ",
    "Refused: ",
    "In the last 5 min: ",
    "Mean wait: ",
    "Longest wait: ",
    "Mean ride: ",
    "Mean to destination: ",
    "Traffic: ",
    "seed ",
    "Waiting (s)",
    tableOf<Traffic::levelCount, const char*>(
        {"off", "light", "busy", "up-peak", "down-peak", "lunch", "interfloor"}),
    "Challenge: ",
    "time ",
    " of ",
    "cap ",
    "over",
    "Goals:",
    "click or a key: hide",
    "PASSED",
    "FAILED",
    "stars: ",
    " of ",
    "yes",
    "no",
    "missed by ",
    "player: ",
    "by hand",
    "new best",
    "best so far: ",
    "one run: seed ",
    "all runs ",
    "at most",
    "below",
    "at least",
    "above",
    "beats",
    "by",
    "no worse than",
    {"the built-in operator", "nearest.lua"},
    Language::en,
};

// The order has to be that of Language's enumerators, since wordsOf uses the enum's value as the
// index; each table's last field has to name the same language.
const auto languages = tableOf<countOf<Language>, const Words*>({&polish, &english});

using U = FigureUnit;
// Each row gives the key, the unit its values are written in, and the names in the order of the
// languages. A name is worded to be followed by a comparison and a bound, as in "half wait" and
// then "at most". The vector is filled during static initialisation, so the static initialisers of
// other source files must not rely on it.
const std::vector<FigureWords> figures{
    {"arrived", U::count, {"przybyli", "arrived"}},
    {"delivered", U::count, {"dowiezieni", "delivered"}},
    {"refused", U::count, {"odrzuceni", "refused"}},
    {"waiting_at_end", U::count, {"czekajacy na koncu", "waiting at the end"}},
    {"waiting_at_end_longest_s",
     U::seconds,
     {"najdluzej czekajacy na koncu", "longest still waiting at the end"}},
    {"riding_at_end", U::count, {"jadacy na koncu", "riding at the end"}},
    {"wait_mean_s", U::seconds, {"srednie czekanie", "mean wait"}},
    {"shaft_wait_mean_s", U::seconds, {"srednie czekanie przy szybie", "mean wait at the shaft"}},
    {"wait_median_s", U::seconds, {"polowa czeka", "half wait"}},
    {"wait_p90_s", U::seconds, {"90 % czeka", "90 % wait"}},
    {"wait_p95_s", U::seconds, {"95 % czeka", "95 % wait"}},
    {"wait_max_s", U::seconds, {"najdluzsze czekanie", "longest wait"}},
    {"wait_over_30s_pct", U::percent, {"czekajacy ponad 30 s", "waiting over 30 s"}},
    {"wait_over_60s_pct", U::percent, {"czekajacy ponad 60 s", "waiting over 60 s"}},
    {"transit_mean_s", U::seconds, {"srednia jazda", "mean ride"}},
    {"to_destination_mean_s", U::seconds, {"sredni czas do celu", "mean time to destination"}},
    {"to_destination_max_s",
     U::seconds,
     {"najdluzszy czas do celu", "longest time to destination"}},
    {"worst_5min_wait_mean_s",
     U::seconds,
     {"srednie czekanie w najgorszych 5 min", "mean wait in the worst 5 min"}},
    {"delivered_per_5min_mean",
     U::number,
     {"dowiezieni na 5 min, srednio", "delivered per 5 min, mean"}},
    {"delivered_per_5min_peak",
     U::count,
     {"dowiezieni na 5 min, najwiecej", "delivered per 5 min, peak"}},
    {"saturated_pct", U::percent, {"przebiegi, ktore nie nadazyly", "runs that did not keep up"}},
    {"time_s", U::clock, {"czas", "time"}},
};

}  // namespace

const std::vector<FigureWords>& figureWords() {
    return figures;
}

const FigureWords* figureWordsOf(const std::string& key) {
    // This compares the characters, not the pointers, because key is a std::string. The search is
    // linear and stops at the first match, so a second row with the same key would never be found.
    const auto row = std::find_if(figures.begin(), figures.end(),
                                  [&key](const FigureWords& f) { return key == f.key; });
    // The pointer leads into the constant vector, so the caller does not own it and has to test it
    // for nullptr before use.
    return row == figures.end() ? nullptr : &*row;
}

const Words& wordsOf(Language language) {
    // The index is not checked: a Language cast from some other number would read outside the
    // table.
    return *languages[static_cast<std::size_t>(language)];
}
