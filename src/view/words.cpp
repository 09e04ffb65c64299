#include "view/words.h"

#include <charconv>

#include "model/model.h"

namespace {

// The English captions, written as the Polish ones are: a label and the
// number; the riders' list ends in ", " after every destination.
std::string startFloorEnglish(short floor) {
    return "Start floor: " + std::to_string(floor);
}

std::string endFloorEnglish(short floor) {
    return "Destination: " + std::to_string(floor);
}

std::string loadEnglish(int kg) {
    return "Load of the car: " + std::to_string(kg) + " kg";
}

std::string ridersEnglish(const std::vector<int>& destinations) {
    std::string caption = "Riders to: ";
    for (const int destination : destinations) {
        caption += std::to_string(destination) + ", ";
    }
    return caption;
}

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
    "winda na ",
    "czeka ",
    "jedzie ",
    "wezwania: ",
    "nacisnal: ",
    "nic",
    "pobudka: ",
    "zapiski:",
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
    "zostalo ",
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
};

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
    "car at ",
    "waiting ",
    "riding ",
    "stop list: ",
    "pressed: ",
    "none",
    "wakes at: ",
    "log:",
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
    "left ",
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
};

const auto languages = tableOf<countOf<Language>, const Words*>({&polish, &english});

}  // namespace

const Words& wordsOf(Language language) {
    return *languages[static_cast<std::size_t>(language)];
}
