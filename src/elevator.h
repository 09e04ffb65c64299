#pragma once

#include <SFML/Graphics.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "autopilot.h"
#include "clock.h"
#include "input.h"
#include "overlay.h"
#include "statistics.h"
#include "traffic.h"

// Width of the building's cross-section, left of the control panel.
constexpr int SIMWIDTH = 600;

// One passenger. `floor` is where it appeared, `destination` where it goes.
struct human {
    int floor = 0;
    int destination = 0;
    sf::RectangleShape body;
    Journey journey;  // for the statistics only
};

// True when passenger `index` of `humans` is blocked by one added before it
// on its floor and at most 60 pixels ahead.
bool humanColission(std::vector<human> humans, int index);

// Caption builders for the load and the riders' destinations.
std::string masstring(int load);
std::string elevatorppl(std::vector<human> riders);

// The whole simulator: the window, the scene and every piece of state. Each
// frame the loop calls draw() and then pollEvents(), one frame step: the input,
// and as many ticks of simulated time as the clock gives it (one, unless the
// user paused it or sped it up).
class Elevator {
  public:
    Elevator();  // reads the real mouse and keyboard
    explicit Elevator(Input& input);
    ~Elevator();
    Elevator(const Elevator&) = delete;
    Elevator& operator=(const Elevator&) = delete;

    bool running() const;
    void draw();
    void pollEvents();

  private:
    friend struct ElevatorProbe;  // the tests' window into the state

    // One arrow button: its sprite and images, its place, and the selected
    // floor it moves by one step, shown by its caption method.
    struct Arrow {
        sf::Sprite& sprite;
        const sf::Texture& plain;
        const sf::Texture& active;
        sf::Vector2f position;
        short& floor;
        short step;
        void (Elevator::*showFloor)(short, sf::Text&);
        sf::Text& caption;
    };
    std::array<Arrow, 4> arrows();

    // Scene
    void setup();
    void openWindow();
    void loadAssets();
    void buildBuilding();
    void buildPanel();
    void drawScene();

    // Phases of the frame step that are not a single call elsewhere
    void handleWindowEvent();
    bool leftButtonDown() const;
    bool escapeDown() const;
    void handleKey(sf::Keyboard::Key key);
    void handlePanel();
    void tick();
    void wrapExitTimer();
    void updateSimulation();

    // Steps of one tick, in the order they run
    void aimCar();
    void moveCar();
    void walkToTheShaft();
    void walkAway();
    void board();
    void returnWhenIdle();
    void alight();
    void removeThoseWhoLeft();
    void arrive();

    // Control panel
    bool pointerInside(const sf::IntRect& box) const;
    bool clickAccepted();
    bool arrowClicked(const Arrow& arrow);
    bool buttonClicked(sf::RectangleShape& button, const sf::IntRect& box);
    void switchstartfloor(short floor, sf::Text& text);
    void switchendfloor(short floor, sf::Text& text);

    // Stop list and floor tests
    float currentFloor() const;
    void add_to_queue(int floor);
    void remove_from_queue(int floor);
    void positioning(float& targetY);
    bool canMove() const;
    bool q_condition() const;
    bool outers() const;
    int servingFloor() const;

    // Passengers
    void spawnHuman(int startFloor, int destination);
    void human_entering(int index, std::string caption);
    void human_escaping(int index, std::string caption);
    void human_delete(int index);

    Input& input;

    std::unique_ptr<sf::RenderWindow> window;
    std::array<sf::RectangleShape, 6> floors;  // [0] is the top slab
    sf::RectangleShape cabin;
    sf::RectangleShape panel;
    std::vector<human> waitingHumans;
    std::vector<human> cabinHumans;
    std::vector<human> leavingHumans;
    std::string loadCaption;
    std::vector<int> queue;  // the stop list, oldest request first
    sf::Font font;
    sf::Text addLabel;
    sf::Text startFloorText;
    sf::Text endFloorText;
    sf::Text sendLabel;
    std::array<sf::Text, 6> buttonNumbers;  // indexed by floor
    std::array<sf::Text, 6> floorNumbers;   // indexed by floor
    sf::Text loadText;
    sf::Text passengersText;
    sf::Texture arrow1Texture;
    sf::Texture arrow2Texture;
    sf::Texture arrow1ActiveTexture;
    sf::Texture arrow2ActiveTexture;
    sf::Sprite startUpArrow;
    sf::Sprite startDownArrow;
    sf::Sprite endUpArrow;
    sf::Sprite endDownArrow;
    sf::RectangleShape addButton;
    std::array<sf::RectangleShape, 6> floorButtons;  // indexed by floor
    sf::Color buttonColor{0, 148, 0, 255};
    sf::Vector2i mousePosition;
    int mouseX = 0;
    int mouseY = 0;
    int idleFrames = 0;
    int exitTimer = 0;
    int lastStop = -1;
    int direction = 2;  // 1 down, 2 standing, 3 up, 4 stop list empty
    bool clicked = false;
    bool focused = true;  // the window has the keyboard focus, read in every frame step
    int load = 0;         // kg, 70 per rider

    // The frame step's own variables: they keep their values from one frame
    // step to the next, for as long as the simulator lives.
    float elevdesty = 500;
    short startfloor = 0;
    short endfloor = 0;

    // Beyond the panel, each switched by its keys: the user's clock, traffic
    // that arrives by itself, the automatic operator, and the statistics with
    // the overlays that show them. They act only through what a click does.
    Clock clock;
    Traffic traffic;
    Autopilot autopilot;
    Statistics statistics;
    Overlay overlay;
    std::int64_t ticks = 0;  // of simulated time, run so far
};
